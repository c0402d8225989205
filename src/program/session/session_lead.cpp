// A replica leading: each call is answered by this device's backend and
// what it answered is appended, record for record as the recorder writes
// it; marks tell the others how far it has got; a request for the lead is
// served at the next call, or inside a wait, once this device's keys allow.

#include <algorithm>

#include "platform/set1.hpp"
#include "program/session/session_platform.hpp"

namespace volmark::session {

using replay::Event;
using replay::RecordType;

void SessionPlatform::goLive() {
    live_ = true;
    requested_ = false;
    requester_.reset();
    // Keys the previous leader left down are released first (a leader
    // replaced by the relay could not do it itself).
    releasePending_ = true;
    // The records go on from the log's session time, never below it.
    const auto& events = log_.events();
    if (!events.empty()) {
        offset_ = events.back().time - now();
        lastAppend_ = events.back().time;
    }
    liveSince_ = now();
    waitingBase_ = waiting_.empty() ? 0 : waiting_.front().at;
}

void SessionPlatform::keep(LocalInput input) {
    // Kept while following, a key keeps its spacing to the first one kept;
    // one that comes while kept keys are still going out waits behind them.
    if (live_) input.at = input.at - liveSince_ + waitingBase_;
    waiting_.push_back(std::move(input));
}

Event SessionPlatform::stamped(RecordType type) {
    Event event;
    event.type = type;
    event.position = calls_;
    const auto& events = log_.events();
    event.time = std::max(now() + offset_, events.empty() ? int64_t{0} : events.back().time);
    return event;
}

void SessionPlatform::emit(const Event& event) {
    const std::string record = replay::encodeEvent(event);
    if (!transport_.append(record, log_.leadNumber())) runAgain();
    if (!log_.feed(record)) closeSession("this device's own records are refused: " + log_.problem());
    next_ = log_.events().size();
    lastAppend_ = event.time;
}

void SessionPlatform::emitMark() {
    Event mark = stamped(RecordType::mark);
    mark.position = calls_ - 1;
    emit(mark);
    markedThrough_ = mark.position;
}

void SessionPlatform::markBeforeWait() {
    // Followers may then go on up to this call and wait inside it too. A
    // record of this call already tells them as much.
    const auto& events = log_.events();
    if (calls_ < 2 || markedThrough_ >= calls_ - 1) return;
    if (!events.empty() && events.back().position >= calls_) return;
    emitMark();
}

void SessionPlatform::leadEntry() {
    if (now() + offset_ - lastAppend_ >= markInterval) markBeforeWait();
    deliverWaitingKeys();
}

bool SessionPlatform::keyDown() const {
    return std::any_of(down_.begin(), down_.end(), [](uint8_t down) { return down != 0; });
}

bool SessionPlatform::mayHandOver() const {
    // Its own kept keys go out first; a key held down keeps the lead, up to
    // the limit after the request came.
    return waiting_.empty() && !releasePending_ && (!keyDown() || now() - requestSeen_ >= holdLimit);
}

bool SessionPlatform::serveRequest() {
    if (!requester_ || !mayHandOver()) return false;
    handOver();
    return true;
}

void SessionPlatform::handOver() {
    // At this call, which this device does not answer: the calls before it
    // are answered (a mark says so unless a record does), every key still
    // down is released, and the lead goes to the requester.
    std::string records;
    const auto& events = log_.events();
    const uint64_t last = events.empty() ? 0 : events.back().position;
    if (calls_ > 1 && markedThrough_ < calls_ - 1 && last <= calls_ - 1) {
        Event mark = stamped(RecordType::mark);
        mark.position = calls_ - 1;
        records += replay::encodeEvent(mark);
    }
    if (gameSink_ != nullptr) {
        for (int code = 0; code < set1::codeCount; ++code) {
            if (down_[static_cast<std::size_t>(code)] == 0) continue;
            Event release = stamped(RecordType::key);
            release.byte = set1::released(static_cast<uint8_t>(code));
            records += replay::encodeEvent(release);
        }
    }
    Event lead = stamped(RecordType::lead);
    lead.lead = log_.leadNumber() + 1;
    lead.device = *requester_;
    records += replay::encodeEvent(lead);
    if (!transport_.append(records, log_.leadNumber())) runAgain();
    // This device plays its own hand-over as any follower does: the
    // releases reach its game, the lead names the new leader.
    live_ = false;
    requester_.reset();
    if (!log_.feed(records)) closeSession("this device's own records are refused: " + log_.problem());
}

void SessionPlatform::releaseHeldKeys() {
    if (gameSink_ == nullptr) return;
    for (int code = 0; code < set1::codeCount; ++code) {
        if (down_[static_cast<std::size_t>(code)] == 0) continue;
        Event release = stamped(RecordType::key);
        release.byte = set1::released(static_cast<uint8_t>(code));
        emit(release);
        deliverToGame(release.byte);
    }
}

void SessionPlatform::deliverWaitingKeys() {
    if (releasePending_) {
        releasePending_ = false;
        releaseHeldKeys();
    }
    while (!waiting_.empty()) {
        const LocalInput& input = waiting_.front();
        if (input.at - waitingBase_ > now() - liveSince_) break;  // its spacing is kept
        if (input.typed) {
            // Typed keys are read by the game's next readTypedKey; while
            // the key table is on the backend would drop them.
            if (gameSink_ == nullptr) break;
            waiting_.pop_front();
            continue;
        }
        const uint8_t byte = input.byte;
        waiting_.pop_front();
        if (!set1::isRelease(byte)) ++pressesThisCall_;
        if (gameSink_ == nullptr) continue;  // with the table off only a key wait sees it
        Event key = stamped(RecordType::key);
        key.byte = byte;
        emit(key);
        deliverToGame(byte);
    }
}

void SessionPlatform::awaitKeptKey() {
    // A polling loop's backend waits for its own next input once its polls
    // have found nothing for a while (up to a second in a browser). Kept
    // keys are no input of the backend's: left to that wait, a kept release
    // came only with the next press, both at once, and a loop waiting for
    // the key to be up (the turn's, after the banner) took that press as
    // well. A short wait towards the kept key's time keeps the backend's
    // polls from idling.
    if (waiting_.empty()) return;
    const int64_t due = waiting_.front().at - waitingBase_ - (now() - liveSince_);
    if (due > 0) onBackend([&] { backend_.waitMicroseconds(std::min(due, markInterval)); });
}

void SessionPlatform::waitLive(int64_t microseconds) {
    if (microseconds >= markInterval) markBeforeWait();
    if (microseconds <= 0) {
        onBackend([&] { backend_.waitMicroseconds(microseconds); });
        return;
    }
    // The wait is cut where a message may come; a request then served hands
    // the rest of this call to the new leader.
    for (int64_t left = microseconds; left > 0;) {
        const int64_t slice = std::clamp<int64_t>(transport_.quietFor(), 1, left);
        onBackend([&] { backend_.waitMicroseconds(slice); });
        left -= slice;
        if (left <= 0) break;
        takeMessages();
        if (serveRequest()) {
            settleCall();
            return;
        }
    }
}

void SessionPlatform::waitForKeyLive(double seconds) {
    deliverWaitingKeys();
    // A kept press ends the wait at once; with the key table off a kept
    // typed key is that press.
    const bool kept = pressesThisCall_ > 0 ||
                      std::any_of(waiting_.begin(), waiting_.end(), [](const LocalInput& input) { return input.typed; });
    const int64_t start = now() + offset_;
    if (!kept) {
        markBeforeWait();
        const int64_t begun = now();
        for (bool first = true;; first = false) {
            if (!first) {
                takeMessages();
                if (serveRequest()) {
                    // The new leader answers this wait: its own record comes in the log.
                    const std::optional<Event> wait = take(RecordType::keyWait);
                    if (live_) {
                        waitForKeyLive(seconds);
                        return;
                    }
                    if (!wait || !(wait->seconds == seconds || (wait->seconds < 0 && seconds < 0))) departed();
                    pumpBackend();
                    return;
                }
            }
            const int64_t elapsed = now() - begun;
            const double left = seconds * 1e6 - static_cast<double>(elapsed);
            if (seconds >= 0 && left <= 0) break;
            const int64_t quiet = transport_.quietFor();
            const int before = pressesThisCall_;
            if (seconds < 0 ? quiet == INT64_MAX : static_cast<double>(quiet) >= left) {
                // Nothing can come before the wait ends: the backend waits it out,
                // as when it is recorded.
                onBackend([&] { backend_.waitForKeyPress(first ? seconds : (seconds < 0 ? seconds : left / 1e6)); });
                break;
            }
            const int64_t slice = std::max<int64_t>(1, quiet);
            const int64_t sliceBegun = now();
            onBackend([&] { backend_.waitForKeyPress(static_cast<double>(slice) / 1e6); });
            if (pressesThisCall_ > before || now() - sliceBegun < slice) break;  // a key ended it
        }
    }
    Event wait = stamped(RecordType::keyWait);
    wait.seconds = seconds;
    // A press reaches the key table only while it is on; otherwise a wait
    // that ended before its time was ended by a key.
    const bool early = seconds < 0 || static_cast<double>(wait.time - start) < seconds * 1e6;
    wait.byte = static_cast<uint8_t>(kept || pressesThisCall_ > 0 || early ? replay::WaitEnd::key : replay::WaitEnd::time);
    emit(wait);
}

std::string SessionPlatform::typedLive() {
    deliverWaitingKeys();
    std::string key;
    if (waiting_.empty()) {
        key = onBackend([&] { return backend_.readTypedKey(); });
    } else if (waiting_.front().typed && waiting_.front().at - waitingBase_ <= now() - liveSince_) {
        key = std::move(waiting_.front().text);
        waiting_.pop_front();
    } else {
        // Kept keys go first; what the backend has now waits behind them.
        awaitKeptKey();
        std::string fresh = onBackend([&] { return backend_.readTypedKey(); });
        if (!fresh.empty()) keep({now(), true, 0, std::move(fresh)});
    }
    if (!key.empty()) {
        Event typed = stamped(RecordType::typedKey);
        typed.text = key;
        emit(typed);
    }
    return key;
}

}  // namespace volmark::session
