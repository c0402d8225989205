/*
 * Runs the game against a recording: answers its platform calls with what was recorded and checks
 * that its frames and console lines come out the same. Each platform call starts with enter(),
 * which counts it in calls_ and delivers the keys recorded at that number; the call then takes its
 * own event, if it has one, with take(). Events are used strictly in order through next_, so one
 * left behind shows up as a departure at the next call. A display is optional and only shows the
 * run; its input does not reach the game. Playback ends early by throwing ProgramExit, with
 * ending_ set beforehand so that finish() can turn it into a status once the run is over.
 */
#include "program/replay/playback_platform.hpp"

#include <cstdio>

#include "program/replay/replay_digest.hpp"

namespace volmark::replay {

namespace {

// How often a display is pumped between waits, so its window presents and
// notices a close while the game runs flat out.
constexpr int64_t pumpInterval = 2'000;

// Given to the display in place of the game's sink, so that what the viewer presses cannot disturb
// the recorded keys.
void ignoreKey(uint8_t) {}

// Microseconds as seconds with three decimals: 1234567 gives "1.235".
std::string secondsText(int64_t microseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(microseconds) / 1e6);
    return text;
}

}  // namespace

PlaybackPlatform::PlaybackPlatform(ReadResult recording, Options options)
    : seed_(recording.header.seed),
      complete_(recording.outcome == ReadOutcome::complete),
      options_(std::move(options)) {
    // A live session's log plays as a recording: its last mark still tells
    // how far the calls were answered when it was cut short.
    if (!recording.events.empty()) lastPosition_ = recording.events.back().position;
    // This moves the events away, so lastPosition_ has to be read before it.
    events_ = playedEvents(std::move(recording.events));
    // Both functions get a default here, so the other methods call them without checking.
    if (!options_.time) options_.time = steadyClockFromNow();
    if (!options_.say) {
        options_.say = [](const std::string& line) { std::fprintf(stderr, "replay: %s\n", line.c_str()); };
    }
}

std::string PlaybackPlatform::at(const Event& event) const { return " at " + secondsText(event.time) + " s"; }

// Does not return, and callers count on that when they use an event after their null check.
// ending_ is set before the throw, so finish() gives 1 whatever status the exit carries.
void PlaybackPlatform::stop(const std::string& line) {
    options_.say(line);
    ending_ = Ending::stopped;
    throw ProgramExit{1};
}

void PlaybackPlatform::departed() {
    std::string where = "call " + std::to_string(calls_);
    if (next_ < events_.size()) where += at(events_[next_]);
    stop("the run departs from the recording at " + where + ", after frame " + std::to_string(frames_));
}

// Waits until the recorded time of an event, when there is a display and the recorded pace is
// wanted. With the clock at 480000 an event at 500000 waits 20000; one already due does not wait,
// so a late playback catches up.
void PlaybackPlatform::pace(int64_t time) {
    if (options_.display == nullptr || !options_.recordedPace) return;
    const int64_t now = options_.time();
    if (time > now) {
        onDisplay([&] { options_.display->waitMicroseconds(time - now); });
        // The clock is read again because the wait took time; the wait counts as a pump, so the
        // next one is due a full interval from here.
        lastPump_ = options_.time();
    }
}

// Runs a call on the display, if there is one. A ProgramExit from inside is taken as the viewer
// closing the window, so stop() and the game's sink must not be called in here: their exits would
// be counted as a good end.
template <typename Call>
void PlaybackPlatform::onDisplay(Call call) {
    if (options_.display == nullptr) return;
    try {
        call();
    } catch (const ProgramExit&) {
        // The viewer closed the window: playback ends there, and that is fine.
        ending_ = Ending::viewerClosed;
        throw;
    }
}

void PlaybackPlatform::keepDisplayAlive() {
    if (options_.display == nullptr) return;
    const int64_t now = options_.time();
    // With the last pump at 10000, a call at 11500 does nothing and one at 12000 pumps.
    if (now - lastPump_ < pumpInterval) return;
    lastPump_ = now;
    onDisplay([&] {
        // A zero wait tells the backend this is no idle polling loop, so it
        // does not sleep; the poll then presents when a refresh is due. What
        // the viewer typed is taken and dropped.
        options_.display->waitMicroseconds(0);
        // Without a sink the game is in typed-key input, so the viewer's keys are drained one by
        // one; with one, polling hands them to ignoreKey.
        if (gameSink_ == nullptr) {
            options_.display->readTypedKey();
        } else {
            options_.display->pollEvents();
        }
    });
}

std::string PlaybackPlatform::unclosedRecording() const {
    return "the recording ends without its closing record after frame " + std::to_string(frames_);
}

// The recorded time to name when an expected event is not there: that of the next event, or of the
// last once all are used, or 0 for an empty recording.
int64_t PlaybackPlatform::timeOfNext() const {
    if (next_ < events_.size()) return events_[next_].time;
    return events_.empty() ? 0 : events_.back().time;
}

// Must come first in each platform call. An event still waiting at the number of the call before
// means that call did not do what was recorded, so this is checked before the count goes up.
void PlaybackPlatform::enter() {
    if (next_ < events_.size() && events_[next_].position <= calls_) {
        if (events_[next_].type == RecordType::end) {
            stop("the run goes on where the recording ended, after frame " + std::to_string(frames_));
        }
        departed();
    }
    ++calls_;
    // A recording cut short vouches for calls up to lastPosition_ only: if that is 40, call 40 is
    // still answered and call 41 stops.
    if (!complete_ && next_ == events_.size() && calls_ > lastPosition_) {
        stop(unclosedRecording());
    }
    while (next_ < events_.size() && events_[next_].position == calls_ && events_[next_].type == RecordType::key) {
        const Event& key = events_[next_];
        pace(key.time);
        // The game was taking keys through a sink when this one was recorded; without one the run
        // has gone another way.
        if (gameSink_ == nullptr) departed();
        // Moved on before the sink runs, so that a platform call made from the sink would not find
        // this key still waiting.
        ++next_;
        gameSink_(key.byte);
    }
    if (next_ < events_.size() && events_[next_].position == calls_ && events_[next_].type == RecordType::end &&
        events_[next_].byte == static_cast<uint8_t>(EndCause::windowClosed)) {
        // The window was closed during this call when recorded: the backend
        // ended the program from its pump.
        pace(events_[next_].time);
        ending_ = Ending::recordedClose;
        throw ProgramExit{events_[next_++].status};
    }
}

// Gives the next event if it belongs to this call and has this type, after waiting for its time.
// Otherwise returns null and leaves next_ alone; the caller decides whether that is a departure.
// The pointer leads into events_, which must not change while it is used.
const Event* PlaybackPlatform::take(RecordType type) {
    if (next_ >= events_.size() || events_[next_].position != calls_ || events_[next_].type != type) {
        return nullptr;
    }
    pace(events_[next_].time);
    return &events_[next_++];
}

// To be called once after the run, with the status the game ended with. Returns 0 when the run
// matched or the viewer closed the window, and 1 otherwise.
int PlaybackPlatform::finish(int status) {
    switch (ending_) {
        case Ending::stopped: return 1;
        case Ending::viewerClosed: return 0;
        case Ending::recordedClose: break;
        case Ending::running: {
            // The end must fall on the very same call: a run ending after 98 calls does not match
            // an end recorded at call 100.
            const bool ended = next_ < events_.size() && events_[next_].type == RecordType::end &&
                               events_[next_].position == calls_;
            if (ended && events_[next_].status != status) {
                options_.say("the run ends with status " + std::to_string(status) + " where the recording ended with " +
                             std::to_string(events_[next_].status) + ", after frame " + std::to_string(frames_));
                return 1;
            }
            if (!ended) {
                options_.say(!complete_ && next_ == events_.size()
                                 ? unclosedRecording()
                                 : "the run ends at call " + std::to_string(calls_) + " after frame " +
                                       std::to_string(frames_) + ", where the recording goes on");
                return 1;
            }
            // A close recorded from the window has its end event used up in enter(); here it is
            // used up now.
            ++next_;
            break;
        }
    }
    options_.say(std::to_string(frames_) + (frames_ == 1 ? " frame matches" : " frames match"));
    return 0;
}

void PlaybackPlatform::setGraphicsMode() {
    enter();
    // The palette is kept here as well as in the display, because frame digests need it even when
    // nothing is shown.
    palette_ = defaultPalette();
    onDisplay([&] { options_.display->setGraphicsMode(); });
}

void PlaybackPlatform::setTextMode() {
    enter();
    onDisplay([&] { options_.display->setTextMode(); });
}

void PlaybackPlatform::showPage(PictureView pixels) {
    enter();
    const Event* frame = take(RecordType::frame);
    // Checked before the page goes to the display, so a frame that differs is not shown. The
    // digest takes in the palette, so a wrong colour alone is enough to stop.
    if (frame == nullptr || frame->digest != frameDigest(pixels, palette_)) {
        const int64_t time = frame != nullptr ? frame->time : timeOfNext();
        stop("frame " + std::to_string(frames_ + 1) + " at " + secondsText(time) + " s differs");
    }
    ++frames_;
    onDisplay([&] { options_.display->showPage(pixels); });
    keepDisplayAlive();
}

void PlaybackPlatform::setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    enter();
    palette_[index] = paletteEntry(red, green, blue);
    onDisplay([&] { options_.display->setPaletteEntry(index, red, green, blue); });
}

void PlaybackPlatform::clearTextConsole() {
    enter();
    onDisplay([&] { options_.display->clearTextConsole(); });
}

void PlaybackPlatform::printLine(std::string_view bytes, ConsoleStream stream) {
    enter();
    const Event* line = take(RecordType::consoleLine);
    // The recording holds a digest of the line, not its text, and a byte that is 1 for the error
    // stream and 0 otherwise.
    if (line == nullptr || line->digest != fnv1a(bytes) || line->byte != (stream == ConsoleStream::err ? 1 : 0)) {
        stop("console line " + std::to_string(lines_ + 1) + " differs, after frame " + std::to_string(frames_));
    }
    ++lines_;
    onDisplay([&] { options_.display->printLine(bytes, stream); });
}

void PlaybackPlatform::captureKeys(KeySink sink) {
    enter();
    // Replaced only after enter(), so keys recorded at this call's number still go to the sink
    // that was set before.
    gameSink_ = std::move(sink);
    onDisplay([&] { options_.display->captureKeys(&ignoreKey); });
}

void PlaybackPlatform::releaseKeys() {
    enter();
    gameSink_ = nullptr;
    onDisplay([&] { options_.display->releaseKeys(); });
}

void PlaybackPlatform::pollEvents() {
    enter();
    keepDisplayAlive();
}

std::string PlaybackPlatform::readTypedKey() {
    enter();
    keepDisplayAlive();
    const Event* typed = take(RecordType::typedKey);
    // No event here is the ordinary case of a poll that found no key, not a departure.
    return typed != nullptr ? typed->text : std::string{};
}

double PlaybackPlatform::secondsSinceMidnight() {
    enter();
    // The first reading comes from the recording's header and has no event of its own; each later
    // one must find a clock event.
    if (!seedGiven_) {
        seedGiven_ = true;
        return seed_;
    }
    const Event* clock = take(RecordType::clock);
    if (clock == nullptr) departed();
    return clock->seconds;
}

// The length asked for is ignored: recorded pace comes from the times of the events, and without
// it the game runs as fast as it can.
void PlaybackPlatform::waitMicroseconds(int64_t) {
    enter();
    keepDisplayAlive();
}

// The length must equal the recorded one, except that negative values all count as the same: -1
// matches a recorded -2. The wait itself is not repeated; take() has already paced to the event's
// time.
void PlaybackPlatform::waitForKeyPress(double seconds) {
    enter();
    const Event* wait = take(RecordType::keyWait);
    // Both sides pass the game's own constant, so the numbers are equal bit for bit.
    if (wait == nullptr || !(wait->seconds == seconds || (wait->seconds < 0 && seconds < 0))) departed();
    keepDisplayAlive();
}

}  // namespace volmark::replay
