#pragma once
// The scripted backend for tests: a virtual clock, a key script, captured
// frames and text console, and no window. Deterministic: the same script
// gives the same run.
//
// Time is virtual microseconds from 0. waitMicroseconds() advances it by the
// time asked; every poll (pollEvents, readTypedKey) advances it by
// pollStepMicroseconds, so polling loops make progress. Scripted events are
// delivered when the clock reaches them. A run that goes past its time limit
// throws HeadlessTimeout instead of hanging.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend/default_colours.hpp"
#include "platform/platform.hpp"

namespace volmark {

struct HeadlessTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessPlatform : public Platform {
public:
    static constexpr int64_t pollStepMicroseconds = 10;

    struct Frame {
        int64_t at = 0;                      // virtual time of the showPage
        uint64_t hash = 0;                   // FNV-1a of the picture's bytes
        std::vector<uint8_t> pixels;         // kept only when keepFramePixels
    };

    // Script. Times are absolute virtual microseconds; codes are set-1 make
    // codes (the release byte is code + 128). Cursor-block keys can be sent
    // with their prefix by pressing set1::prefix first.
    void pressAt(int64_t at, uint8_t code);
    void releaseAt(int64_t at, uint8_t code);
    // Press at `at`, release `holdMicroseconds` later.
    void tapAt(int64_t at, uint8_t code, int64_t holdMicroseconds = 50'000);
    // A typed key as the typed-character source returns it ("a", "\r", "\0H").
    void typeAt(int64_t at, std::string key);
    // The run fails with HeadlessTimeout once the clock passes this time.
    void setTimeLimit(int64_t limit) { timeLimit_ = limit; }
    // Polls as the real backends make them (BackendCore): after
    // idlePollLimit polls in a row that delivered nothing, with no wait and
    // no page shown in between, a poll waits for the script's next input,
    // at most `longest`. Off by default (every poll steps pollStepMicroseconds).
    void idleLikeABackend(int64_t longest) { longestIdle_ = longest; }
    static constexpr int idlePollLimit = 64;

    int64_t now() const { return now_; }
    bool graphicsMode() const { return graphics_; }
    const Palette& palette() const { return palette_; }
    const std::vector<uint8_t>& screen() const { return screen_; }  // last shown page
    const std::vector<Frame>& frames() const { return frames_; }
    void keepFramePixels(bool keep) { keepPixels_ = keep; }
    const std::vector<std::string>& consoleLines() const { return console_; }
    const std::vector<std::string>& errorLines() const { return errors_; }
    bool capturing() const { return sink_ != nullptr; }
    // Lock keys (bit 0 Scroll, 1 Num, 2 Caps) as the "system" holds them.
    uint8_t systemLocks() const { return systemLocks_; }
    void setSystemLocks(uint8_t locks) { systemLocks_ = locks; }
    // Total virtual time spent in waitMicroseconds().
    int64_t waitedMicroseconds() const { return waited_; }

    // Platform.
    void setGraphicsMode() override;
    void setTextMode() override;
    void showPage(PictureView pixels) override;
    void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
    void clearTextConsole() override;
    void printLine(std::string_view bytes, ConsoleStream stream) override;
    void captureKeys(KeySink sink) override;
    void releaseKeys() override;
    void pollEvents() override;
    std::string readTypedKey() override;
    double secondsSinceMidnight() override;
    void waitMicroseconds(int64_t microseconds) override;
    void waitForKeyPress(double seconds) override;

private:
    struct Event {
        int64_t at;
        bool typed;        // a typed key rather than a key byte
        uint8_t byte;      // key byte (press code, or code + 128 for release)
        std::string text;  // typed key
        uint64_t order;    // keeps events at equal times in script order
    };

    void schedule(Event event);
    void advanceTo(int64_t time);
    void deliverDue();
    void deliver(const Event& event);
    void poll();

    int64_t now_ = 0;
    int64_t timeLimit_ = 600'000'000;  // ten virtual minutes
    int64_t waited_ = 0;
    int64_t longestIdle_ = -1;  // -1: polls never idle
    int idlePolls_ = 0;
    uint64_t nextOrder_ = 0;
    std::vector<Event> script_;  // sorted by time, then order
    std::size_t nextEvent_ = 0;
    KeySink sink_;
    std::deque<std::string> typed_;
    uint8_t systemLocks_ = 0;
    uint8_t savedLocks_ = 0;
    bool graphics_ = false;
    bool keepPixels_ = false;
    bool pressSeen_ = false;
    Palette palette_{};
    std::vector<uint8_t> screen_;
    std::vector<Frame> frames_;
    std::vector<std::string> console_;
    std::vector<std::string> errors_;
};

}  // namespace volmark
