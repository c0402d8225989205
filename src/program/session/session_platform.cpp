// The replica's platform calls, as both roles share them: each call first
// finds out from the log who answers it (enter), then answers from the log
// or live; what the game shows always goes on to this device's backend.

#include "program/session/session_platform.hpp"

#include <cstdio>

#include "platform/set1.hpp"
#include "program/replay/replay_digest.hpp"

namespace volmark::session {

using replay::Event;
using replay::RecordType;

SessionPlatform::SessionPlatform(Platform& backend, Transport& transport, Options options)
    : backend_(backend), transport_(transport), options_(std::move(options)) {
    if (!options_.time) options_.time = replay::steadyClockFromNow();
    if (!options_.say) {
        options_.say = [](const std::string& line) { std::fprintf(stderr, "session: %s\n", line.c_str()); };
    }
}

bool SessionPlatform::waitForHeader() {
    try {
        for (;;) {
            takeMessages();
            if (log_.headerRead()) return true;
            transport_.idle();
            spend(markInterval);
        }
    } catch (const ProgramExit&) {
        return false;
    }
}

// Resets what belongs to one run. log_, waiting_ and requested_ are left alone, so keys kept
// before a rerun still wait for the lead.
void SessionPlatform::beginRun() {
    calls_ = 0;
    next_ = 0;
    markedThrough_ = 0;
    leaderHere_ = firstDevice;
    live_ = false;
    seedGiven_ = false;
    gameSink_ = nullptr;
    down_.fill(0);
    palette_ = defaultPalette();
    frames_ = lines_ = 0;
    lastFrameDigest_ = 0;
    pressesThisCall_ = 0;
    requester_.reset();
    ending_ = Ending::running;
    reportedCaughtUp_ = false;
    transport_.reportCaughtUp(false);
    takeMessages();
    // All that is in the log already lies in the past: it is caught up at
    // full speed. A session that has only just begun runs on this clock.
    const auto& events = log_.events();
    // For example, a last event at 5000000 with now() at 2000000 gives an offset of 3000000, so
    // session time goes on from 5000000.
    offset_ = events.empty() ? 0 : events.back().time - now();
    lastPump_ = now() - markInterval;
}

void SessionPlatform::takeMessages() {
    Delivery delivery = transport_.receive();
    if (!delivery.log.empty() && !log_.feed(delivery.log)) closeSession("its log is damaged: " + log_.problem());
    if (!delivery.closed.empty()) closeSession(delivery.closed);
    if (delivery.stale && live_) runAgain();
    if (!live_) return;
    // A repeated request leaves requestSeen_ alone, so holdLimit runs from its first sight: seen
    // at 1000000 and again at 1500000, a held key can keep the lead until 3000000, not 3500000.
    if (!delivery.request) {
        requester_.reset();
    } else if (requester_ != delivery.request) {
        requester_ = delivery.request;
        requestSeen_ = now();
    }
}

void SessionPlatform::closeSession(const std::string& why) {
    closedReason_ = why;
    options_.say("the session closed: " + why);
    transport_.leave();
    ending_ = Ending::stopped;
    throw ProgramExit{1};
}

void SessionPlatform::runAgain() {
    transport_.rejoin();
    log_ = SessionLog{};
    live_ = false;
    // Keys kept for the lead that was lost belong to the run that is over:
    // left behind, the first of them would set the spacing of the keys kept
    // for the next lead, and hold those back by as long.
    waiting_.clear();
    throw RunAgain{};
}

// Called in both roles with the same key bytes, so down_ agrees between replicas at the same call;
// handOver and releaseHeldKeys read it to know which releases to log.
void SessionPlatform::deliverToGame(uint8_t byte) {
    // The key table's own rule: presses set their entry, releases clear it.
    if (set1::isRelease(byte)) {
        down_[byte - set1::releaseBit] = 0;
    } else {
        down_[byte] = 1;
    }
    if (gameSink_) gameSink_(byte);
}

bool SessionPlatform::caughtUp() const {
    const auto& events = log_.events();
    // An exhausted or empty log counts as caught up, and testing that first keeps back() and the
    // index valid. Unplayed events from 1000000 to 1200000 span 200000 and pass; up to 1300000
    // they do not.
    return next_ >= events.size() || events.back().time - events[next_].time <= caughtUpSpan;
}

void SessionPlatform::localKey(uint8_t byte) {
    const bool press = !set1::isRelease(byte);
    if (live_) {
        // Kept keys go out first, so what comes meanwhile waits behind them.
        if (!waiting_.empty()) {
            keep({now(), false, byte, {}});
            return;
        }
        // The record goes first: if the append is refused, emit throws and the game never sees a
        // key that the log lacks. The press count lets waitForKeyLive tell that a key ended its
        // wait.
        Event key = stamped(RecordType::key);
        key.byte = byte;
        emit(key);
        if (press) ++pressesThisCall_;
        deliverToGame(byte);
        return;
    }
    // Only a press asks for the lead; a release goes with the presses kept.
    if (!press) {
        if (!waiting_.empty()) keep({now(), false, byte, {}});
        return;
    }
    if (!caughtUp()) return;
    keep({now(), false, byte, {}});
    if (!requested_) {
        requested_ = true;
        transport_.requestLead();
    }
}

void SessionPlatform::localTyped(std::string key) {
    if (key.empty()) return;
    if (!live_ && !caughtUp()) return;
    keep({now(), true, 0, std::move(key)});
    if (!live_ && !requested_) {
        requested_ = true;
        transport_.requestLead();
    }
}

void SessionPlatform::enter() {
    // Counted before anything else, because stamped gives this number to records as their
    // position. Each platform call must enter exactly once, or the positions of the replicas part.
    ++calls_;
    pressesThisCall_ = 0;
    takeMessages();
    settleCall();
}

// Loops until the call is settled, even when the role changes on the way: a hand-over comes round
// to follow, and Next::live comes round to leadEntry. waitLive also calls it in the middle of a
// wait.
void SessionPlatform::settleCall() {
    for (;;) {
        if (live_) {
            if (serveRequest()) continue;  // handed over: the rest comes from the log
            leadEntry();
            return;
        }
        switch (follow()) {
            case Next::live: continue;
            case Next::answered: return;
            case Next::event: break;
        }
        const Event& event = log_.events()[next_];
        // next_ stays on this event, so that take in the calling method can pick it up.
        if (event.type != RecordType::key) return;  // the call's own answer
        if (gameSink_ == nullptr) departed();
        const uint8_t byte = event.byte;
        ++next_;
        deliverToGame(byte);
    }
}

void SessionPlatform::setGraphicsMode() {
    enter();
    // palette_ goes into frameDigest, so it has to change with the mode on every replica, or equal
    // pixels would give different digests.
    palette_ = defaultPalette();
    onBackend([&] { backend_.setGraphicsMode(); });
}

void SessionPlatform::setTextMode() {
    enter();
    onBackend([&] { backend_.setTextMode(); });
}

void SessionPlatform::showPage(PictureView pixels) {
    enter();
    const uint64_t digest = replay::frameDigest(pixels, palette_);
    // take can go live when the log runs out, so live_ is tested after it, not before; the frame
    // is then recorded instead of compared.
    const std::optional<Event> frame = take(RecordType::frame);
    if (live_) {
        Event shown = stamped(RecordType::frame);
        shown.digest = digest;
        emit(shown);
    } else if (!frame || frame->digest != digest) {
        Event own;
        own.type = RecordType::frame;
        own.position = calls_;
        own.time = frame ? frame->time : 0;
        own.digest = digest;
        desync("desync at frame " + std::to_string(frames_ + 1), &own);
    }
    ++frames_;
    lastFrameDigest_ = digest;
    onBackend([&] { backend_.showPage(pixels); });
}

void SessionPlatform::setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    enter();
    palette_[index] = paletteEntry(red, green, blue);
    onBackend([&] { backend_.setPaletteEntry(index, red, green, blue); });
}

void SessionPlatform::clearTextConsole() {
    enter();
    onBackend([&] { backend_.clearTextConsole(); });
}

void SessionPlatform::printLine(std::string_view bytes, ConsoleStream stream) {
    enter();
    const uint64_t digest = fnv1a(bytes);
    const uint8_t streamByte = stream == ConsoleStream::err ? 1 : 0;
    const std::optional<Event> line = take(RecordType::consoleLine);
    if (live_) {
        Event printed = stamped(RecordType::consoleLine);
        printed.byte = streamByte;
        printed.digest = digest;
        emit(printed);
    } else if (!line || line->digest != digest || line->byte != streamByte) {
        Event own;
        own.type = RecordType::consoleLine;
        own.position = calls_;
        own.byte = streamByte;
        own.digest = digest;
        desync("desync at console line " + std::to_string(lines_ + 1) + ", after frame " + std::to_string(frames_), &own);
    }
    ++lines_;
    onBackend([&] { backend_.printLine(bytes, stream); });
}

void SessionPlatform::captureKeys(KeySink sink) {
    enter();
    gameSink_ = std::move(sink);
    // The backend is given localKey rather than the game's sink, so a key pressed here reaches the
    // game only by way of the log. gameSink_ is set first, in case keys come during this call.
    onBackend([&] { backend_.captureKeys([this](uint8_t byte) { localKey(byte); }); });
}

void SessionPlatform::releaseKeys() {
    enter();
    gameSink_ = nullptr;
    // Otherwise keys down now would still count as down after the next captureKeys and get
    // releases from a hand-over.
    down_.fill(0);
    onBackend([&] { backend_.releaseKeys(); });
}

void SessionPlatform::pollEvents() {
    enter();
    if (live_) {
        awaitKeptKey();
        onBackend([&] { backend_.pollEvents(); });
    } else {
        pumpBackend();
    }
}

std::string SessionPlatform::readTypedKey() {
    enter();
    if (live_) return typedLive();
    pumpBackend();
    const std::optional<Event> typed = take(RecordType::typedKey);
    // Checked again because take may have gone live. A missing record is no departure here:
    // typedLive writes none when there was no key, so the answer is empty.
    if (live_) return typedLive();
    return typed ? typed->text : std::string{};
}

double SessionPlatform::secondsSinceMidnight() {
    enter();
    // The first reading is the one taken before the game started: the seed.
    if (!seedGiven_) {
        seedGiven_ = true;
        // Every replica gets the seed from the header, so no clock record is written or looked
        // for.
        return log_.header().seed;
    }
    const std::optional<Event> clock = take(RecordType::clock);
    if (live_) {
        Event reading = stamped(RecordType::clock);
        reading.seconds = onBackend([&] { return backend_.secondsSinceMidnight(); });
        emit(reading);
        return reading.seconds;
    }
    if (!clock) departed();
    return clock->seconds;
}

void SessionPlatform::waitMicroseconds(int64_t microseconds) {
    enter();
    if (live_) {
        waitLive(microseconds);
    } else {
        pumpBackend();
    }
}

// Negative seconds mean a wait without limit, so any two negatives match the log's record: -1
// against -0.5 is no departure.
void SessionPlatform::waitForKeyPress(double seconds) {
    enter();
    if (live_) {
        waitForKeyLive(seconds);
        return;
    }
    const std::optional<Event> wait = take(RecordType::keyWait);
    if (live_) {
        waitForKeyLive(seconds);
        return;
    }
    // Both sides pass the game's own constant, so the numbers are equal bit for bit.
    if (!wait || !(wait->seconds == seconds || (wait->seconds < 0 && seconds < 0))) departed();
    pumpBackend();
}

int SessionPlatform::finish(int status) {
    switch (ending_) {
        case Ending::stopped: return 1;
        case Ending::windowClosed: return status;
        case Ending::running: break;
    }
    if (live_) {
        Event end = stamped(RecordType::end);
        end.byte = static_cast<uint8_t>(replay::EndCause::programEnd);
        end.status = status;
        // emit throws RunAgain when the append is refused, so whoever calls finish must be ready
        // to run the game again.
        emit(end);
        return status;
    }
    return finishFollowing(status);
}

}  // namespace volmark::session
