// A replica following the log: each call is answered by the log's records
// at its position; where the log does not reach yet, the replica waits for
// it (or goes live, if the log says this device leads from there). Leads and
// marks are played on the way; times are kept to, unless behind.

#include <algorithm>
#include <filesystem>

#include "platform/file_services.hpp"
#include "program/replay/replay_digest.hpp"
#include "program/session/session_platform.hpp"

namespace volmark::session {

using replay::Event;
using replay::RecordType;

namespace {

// How often a follower's backend is pumped between waits, so its window
// presents and its keys arrive while the game catches up.
constexpr int64_t pumpInterval = 2'000;
// A follower waits at most this long for one event's time: a log whose time
// jumps far ahead (damaged, or hostile) is played on, not waited for.
constexpr int64_t longestPace = 1'000'000;

std::string frameText(uint64_t frames) { return "after frame " + std::to_string(frames); }

}  // namespace

bool SessionPlatform::peek() {
    if (next_ >= log_.events().size()) takeMessages();
    return next_ < log_.events().size();
}

SessionPlatform::Next SessionPlatform::follow() {
    for (;;) {
        if (live_) return Next::live;
        if (markedThrough_ >= calls_) return Next::answered;
        if (!peek()) {
            // The log runs out here: the device that leads at this point
            // answers on; every other device waits for it.
            if (leaderHere_ == device()) {
                goLive();
                return Next::live;
            }
            awaitLog();
            continue;
        }
        pace(log_.events()[next_]);
        const Event& event = log_.events()[next_];
        switch (event.type) {
            case RecordType::lead:
                if (event.position > calls_) {
                    desync("desync " + frameText(frames_) + ": the log hands the lead over at call " +
                           std::to_string(event.position) + ", where this device is at call " + std::to_string(calls_));
                }
                leaderHere_ = event.device;
                ++next_;
                continue;
            case RecordType::mark:
                markedThrough_ = std::max(markedThrough_, event.position);
                ++next_;
                continue;
            default:
                if (event.position < calls_) departed();
                return event.position > calls_ ? Next::answered : Next::event;
        }
    }
}

std::optional<Event> SessionPlatform::take(RecordType type) {
    for (;;) {
        switch (follow()) {
            case Next::live:
            case Next::answered: return std::nullopt;
            case Next::event: break;
        }
        const Event event = log_.events()[next_];
        if (event.type == RecordType::key) {
            // Keys of this call that came after a hand-over inside it.
            if (gameSink_ == nullptr) departed();
            ++next_;
            deliverToGame(event.byte);
            continue;
        }
        if (event.type != type) return std::nullopt;
        ++next_;
        return event;
    }
}

void SessionPlatform::awaitLog() {
    if (!reportedCaughtUp_) {
        reportedCaughtUp_ = true;
        transport_.reportCaughtUp(true);
    }
    pumpBackend();
    const std::size_t had = log_.events().size();
    transport_.idle();
    takeMessages();
    if (log_.events().size() == had) spend(markInterval);
    // What comes after a wait plays now, and what follows it at its pace.
    if (log_.events().size() > had) offset_ = log_.events()[had].time - now();
}

void SessionPlatform::pace(const Event& event) {
    const int64_t time = event.time;
    if (time - offset_ - now() > longestPace) offset_ = time - now();
    while (now() < time - offset_) spend(time - offset_ - now());
}

void SessionPlatform::spend(int64_t microseconds) {
    if (microseconds > 0) {
        const int64_t slice = std::clamp<int64_t>(transport_.quietFor(), 1, microseconds);
        onBackend([&] { backend_.waitMicroseconds(slice); });
        lastPump_ = now();
    }
    takeMessages();
}

void SessionPlatform::pumpBackend() {
    if (now() - lastPump_ < pumpInterval) return;
    lastPump_ = now();
    onBackend([&] {
        // A zero wait tells the backend this is no idle polling loop, so it
        // does not sleep; the poll then presents when a refresh is due, and
        // this device's own keys arrive (typed ones are read here).
        backend_.waitMicroseconds(0);
        if (gameSink_ != nullptr) {
            backend_.pollEvents();
        } else {
            localTyped(backend_.readTypedKey());
        }
    });
}

void SessionPlatform::departed() {
    desync("desync " + frameText(frames_) + ": the run departs from the log at call " + std::to_string(calls_));
}

void SessionPlatform::desync(const std::string& what, const Event* own) {
    options_.say(what);
    keepLogs(own);
    transport_.leave();
    ending_ = Ending::stopped;
    throw ProgramExit{1};
}

void SessionPlatform::keepLogs(const Event* own) {
    if (options_.keepFolder.empty() || !log_.headerRead()) return;
    // This device's log: the records it played, then what it found where
    // the log differs.
    std::string mine = std::string(replay::signature) + replay::encodeHeader(log_.header());
    const auto& events = log_.events();
    for (std::size_t i = 0; i < std::min(next_, events.size()); ++i) mine += replay::encodeEvent(events[i]);
    if (own != nullptr) mine += replay::encodeEvent(*own);
    const std::string base = options_.keepFolder + "/desync-device" + std::to_string(device());
    auto keep = [&](const std::string& ending, const std::string& bytes) {
        for (int attempt = 1; attempt < 100; ++attempt) {
            const std::string path = base + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ending;
            std::error_code error;
            if (std::filesystem::exists(path, error)) continue;
            if (writeNewFile(path, bytes) == FileError::none) return path;
            break;
        }
        return std::string{};
    };
    const std::string received = keep("-received.vmr", log_.bytes());
    const std::string ran = keep("-own.vmr", mine);
    if (!received.empty() && !ran.empty()) options_.say("the log as received is kept in " + received + ", as this device ran it in " + ran);
}

int SessionPlatform::finishFollowing(int status) {
    for (;;) {
        if (!peek()) {
            if (leaderHere_ == device()) {
                // The leader was lost as the game ended: this device closes the log.
                goLive();
                Event end = stamped(RecordType::end);
                end.byte = static_cast<uint8_t>(replay::EndCause::programEnd);
                end.status = status;
                emit(end);
                return status;
            }
            awaitLog();
            continue;
        }
        const Event event = log_.events()[next_];
        if (event.type == RecordType::lead || event.type == RecordType::mark) {
            if (event.type == RecordType::lead) leaderHere_ = event.device;
            ++next_;
            continue;
        }
        std::string parted;
        if (event.type != RecordType::end || event.position != calls_) {
            parted = "desync " + frameText(frames_) + ": the run ends at call " + std::to_string(calls_) +
                     ", where the log goes on";
        } else if (event.status != status) {
            parted = "desync " + frameText(frames_) + ": the run ends with status " + std::to_string(status) +
                     " where the log ended with " + std::to_string(event.status);
        }
        ++next_;
        if (!parted.empty()) {
            options_.say(parted);
            keepLogs(nullptr);
            transport_.leave();
            return 1;
        }
        options_.say(std::to_string(frames_) + (frames_ == 1 ? " frame matches" : " frames match"));
        return status;
    }
}

}  // namespace volmark::session
