#pragma once
// Playback: a platform that runs the game on a recorded session. At each
// platform call it hands the key sink exactly the bytes recorded at that
// call, answers typed keys, the clock and key waits from the recording, and
// compares each shown frame and console line with the recorded digest. What
// the game shows goes on to a display backend, if there is one, at the
// recorded pace or as fast as the machine goes; keys pressed there are not
// passed on. Without a display nothing waits for real time at all.
//
// The run must meet the recording call for call; where it does not, playback
// names the first difference and ends the program with status 1.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/backend/default_colours.hpp"
#include "platform/platform.hpp"
#include "program/replay/recording_platform.hpp"
#include "program/replay/replay_format.hpp"

namespace volmark::replay {

class PlaybackPlatform : public Platform {
public:
    struct Options {
        Platform* display = nullptr;  // shows the session; nullptr to only check it
        bool recordedPace = true;     // with a display: each record at its recorded time
        TimeSource time;              // for the pace; the steady clock when empty
        // Receives each line playback says ("frame 12 at 0.345 s differs");
        // standard error, after "replay: ", when empty.
        std::function<void(const std::string&)> say;
    };

    // `recording` must have been read as complete or cut short.
    PlaybackPlatform(ReadResult recording, Options options);

    // How the session went, once the program has ended with `status`: says
    // the verdict and returns the status the program should end with: 0 when
    // the run met the whole recording (or the viewer closed the window), 1
    // when it did not.
    int finish(int status);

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
    // The start of every call: checks that nothing recorded was left behind,
    // counts the call, and delivers the key bytes recorded for it.
    void enter();
    // The next record, if it is of this type and belongs to this call.
    const Event* take(RecordType type);
    [[noreturn]] void stop(const std::string& line);
    [[noreturn]] void departed();
    std::string at(const Event& event) const;
    std::string unclosedRecording() const;
    // The time of the next record, or of the last when none is left.
    int64_t timeOfNext() const;
    void pace(int64_t time);
    void keepDisplayAlive();
    template <typename Call>
    void onDisplay(Call call);

    std::vector<Event> events_;
    double seed_;  // the first answer of the clock
    bool complete_;
    uint64_t lastPosition_ = 0;
    Options options_;
    std::size_t next_ = 0;
    uint64_t calls_ = 0;
    uint64_t frames_ = 0;
    uint64_t lines_ = 0;
    bool seedGiven_ = false;
    KeySink gameSink_;
    Palette palette_ = defaultPalette();
    int64_t lastPump_ = 0;
    enum class Ending { running, stopped, viewerClosed, recordedClose } ending_ = Ending::running;
};

}  // namespace volmark::replay
