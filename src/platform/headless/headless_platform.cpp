/*
 * Moves a virtual clock and hands out scripted events as it passes their times. The script stays
 * whole and sorted: entries before nextEvent_ have been delivered, the rest wait. Polls and waits
 * move the time through advanceTo(), which checks the limit and then delivers what is due, to the
 * key sink while one is set, otherwise to the typed queue and the system's lock state.
 */
#include "platform/headless/headless_platform.hpp"

#include <algorithm>

#include "platform/backend/fnv1a.hpp"
#include "platform/set1.hpp"

namespace volmark {

namespace {

// The bits of systemLocks().
constexpr uint8_t scrollLockBit = 1, numLockBit = 2, capsLockBit = 4;

}  // namespace

// Searches only the undelivered part, so an event given a time already past is delivered at the
// clock's next move instead of landing among the delivered ones. With waiting events at 100 and
// 200, a second one for 100 has a higher order and goes between them.
void HeadlessPlatform::schedule(Event event) {
    event.order = nextOrder_++;
    auto later = std::upper_bound(
        script_.begin() + static_cast<std::ptrdiff_t>(nextEvent_), script_.end(), event,
        [](const Event& a, const Event& b) { return a.at < b.at || (a.at == b.at && a.order < b.order); });
    script_.insert(later, std::move(event));
}

void HeadlessPlatform::pressAt(int64_t at, uint8_t code) { schedule({at, false, code, {}, 0}); }

void HeadlessPlatform::releaseAt(int64_t at, uint8_t code) {
    schedule({at, false, set1::released(code), {}, 0});
}

void HeadlessPlatform::tapAt(int64_t at, uint8_t code, int64_t holdMicroseconds) {
    pressAt(at, code);
    releaseAt(at + holdMicroseconds, code);
}

void HeadlessPlatform::typeAt(int64_t at, std::string key) { schedule({at, true, 0, std::move(key), 0}); }

void HeadlessPlatform::advanceTo(int64_t time) {
    // The clock stops at the limit and nothing more is delivered; reaching the limit exactly is
    // still allowed.
    if (time > timeLimit_) {
        now_ = timeLimit_;
        throw HeadlessTimeout("headless run passed its time limit of " + std::to_string(timeLimit_) +
                              " us (script exhausted or program stuck)");
    }
    // An event scheduled in the past asks for an earlier time; the clock must not run back for it.
    now_ = std::max(now_, time);
    deliverDue();
}

void HeadlessPlatform::deliverDue() {
    while (nextEvent_ < script_.size() && script_[nextEvent_].at <= now_) {
        deliver(script_[nextEvent_++]);
    }
}

void HeadlessPlatform::deliver(const Event& event) {
    if (event.typed) {
        // Typed characters reach the program only while the key table is off.
        if (sink_ == nullptr) {
            typed_.push_back(event.text);
            pressSeen_ = true;
        }
        return;
    }
    bool press = !set1::isRelease(event.byte);
    if (press) {
        pressSeen_ = true;
    }
    if (sink_ != nullptr) {
        sink_(event.byte);
        return;
    }
    // Reached only without a sink: while a program captures the keys, its lock key presses leave
    // the system's locks alone.
    if (press) {
        if (event.byte == set1::capsLock) systemLocks_ ^= capsLockBit;
        if (event.byte == set1::numLock) systemLocks_ ^= numLockBit;
        if (event.byte == set1::scrollLock) systemLocks_ ^= scrollLockBit;
    }
}

void HeadlessPlatform::setGraphicsMode() {
    graphics_ = true;
    screen_.assign(pictureBytes, 0);
    palette_ = defaultPalette();
}

void HeadlessPlatform::setTextMode() {
    graphics_ = false;
    console_.clear();
}

void HeadlessPlatform::showPage(PictureView pixels) {
    idlePolls_ = 0;
    screen_.assign(pixels.begin(), pixels.end());
    // The hash covers the pixel bytes alone; a palette change leaves it the same.
    Frame frame{now_, fnv1a(pixels.data(), pixels.size()), {}};
    if (keepPixels_) {
        frame.pixels = screen_;
    }
    frames_.push_back(std::move(frame));
}

void HeadlessPlatform::setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    palette_[index] = paletteEntry(red, green, blue);
}

void HeadlessPlatform::clearTextConsole() { console_.clear(); }

void HeadlessPlatform::printLine(std::string_view bytes, ConsoleStream stream) {
    console_.emplace_back(bytes);
    if (stream == ConsoleStream::err) {
        errors_.emplace_back(bytes);
    }
}

void HeadlessPlatform::captureKeys(KeySink sink) {
    savedLocks_ = systemLocks_;
    sink_ = std::move(sink);
}

void HeadlessPlatform::releaseKeys() {
    sink_ = nullptr;
    systemLocks_ = savedLocks_;
    // Keys typed before the capture and never read must not turn up after it.
    typed_.clear();
}

void HeadlessPlatform::poll() {
    const std::size_t before = nextEvent_;
    // The first 64 empty polls step 10 us each, from 0 to 640. With a longest idle of 10'000, the
    // next one jumps to an event at 5'000, or to 10'640 when none comes sooner.
    if (longestIdle_ >= 0 && idlePolls_ >= idlePollLimit) {
        const int64_t next = nextEvent_ < script_.size() ? script_[nextEvent_].at : INT64_MAX;
        advanceTo(std::min(next, now_ + longestIdle_));
    } else {
        advanceTo(now_ + pollStepMicroseconds);
    }
    idlePolls_ = nextEvent_ > before ? 0 : std::min(idlePolls_ + 1, idlePollLimit);
}

void HeadlessPlatform::pollEvents() { poll(); }

std::string HeadlessPlatform::readTypedKey() {
    // Polling first lets a key that falls due in this step be returned at once.
    poll();
    if (typed_.empty()) {
        return {};
    }
    std::string key = std::move(typed_.front());
    typed_.pop_front();
    return key;
}

double HeadlessPlatform::secondsSinceMidnight() { return static_cast<double>(now_) / 1e6; }

void HeadlessPlatform::waitMicroseconds(int64_t microseconds) {
    idlePolls_ = 0;  // a wait, even of nothing: no idle polling loop
    if (microseconds <= 0) {
        return;
    }
    waited_ += microseconds;
    // Deliver the events that fall inside the wait at their own times, so a
    // press and release within one wait both reach the key handler in order.
    int64_t end = now_ + microseconds;
    while (nextEvent_ < script_.size() && script_[nextEvent_].at <= end) {
        advanceTo(script_[nextEvent_].at);
    }
    advanceTo(end);
}

void HeadlessPlatform::waitForKeyPress(double seconds) {
    const int64_t step = 1000;
    // waitWithoutLimit, or any other negative time: until a key is pressed.
    int64_t end = seconds < 0 ? INT64_MAX : now_ + static_cast<int64_t>(seconds * 1e6);
    // Only a press from here on ends the wait. The clock moves in steps of 1000, so a press at
    // 2'500 in a wait begun at 0 returns with the clock at 3'000.
    pressSeen_ = false;
    idlePolls_ = 0;
    while (now_ < end) {
        advanceTo(std::min(end, now_ + step));
        if (pressSeen_) {
            return;
        }
    }
}

}  // namespace volmark
