#pragma once
// Recording: a platform that passes every call to the real backend and
// writes, as the session runs, the replay file of everything the backend
// answered that depends on the world outside (key bytes, typed keys, clock
// readings, how key waits ended) and a digest of everything shown. Each
// record is flushed as it is written, so a crash or a closed window leaves
// every whole record up to that point.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/default_colours.hpp"
#include "platform/platform.hpp"
#include "program/replay/replay_format.hpp"

namespace volmark::replay {

// Microseconds since the start of the session: the steady clock for a real
// session, the virtual clock for a scripted one.
using TimeSource = std::function<int64_t()>;
// The steady clock, counted from the moment this is called.
TimeSource steadyClockFromNow();

class RecordingPlatform : public Platform {
public:
    // Takes over an open file (closed on destruction) whose header has not
    // been written yet; writes it at once.
    RecordingPlatform(Platform& real, std::FILE* file, std::string path, Header header, TimeSource time);
    ~RecordingPlatform() override;
    RecordingPlatform(const RecordingPlatform&) = delete;
    RecordingPlatform& operator=(const RecordingPlatform&) = delete;

    // The closing record, for a program that ended by itself with `status`.
    // Nothing more is written after it (or after the window closed).
    void finish(int status);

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

    uint64_t calls() const { return calls_; }

private:
    // The sink the recorder gives the backend: notes the byte, then passes
    // it to the game's.
    void keyArrived(uint8_t byte);

    Event stamped(RecordType type) const;
    void write(const std::string& record);
    // Runs a call of the backend that may pump events; a window closed there
    // ends the program, which the closing record notes before it goes on.
    template <typename Call>
    auto pumping(Call call) -> decltype(call());

    Platform& real_;
    std::FILE* file_;
    std::string path_;
    TimeSource time_;
    double seed_;
    bool seedGiven_ = false;
    uint64_t calls_ = 0;
    KeySink gameSink_;
    int pressesDuringWait_ = 0;
    bool closed_ = false;  // the end record is written, or writing failed
    Palette palette_ = defaultPalette();
};

// Starts recording a session into `file`, open for writing and empty (its
// name `path`; the recorder closes it), on top of the real backend: reads the
// clock once for the seed, notes the data directory as it is now and writes
// the header. Install the result as the platform, run the game from
// start-up, and call finish() with the status it ended with.
//
// `time` is the session's clock (the steady clock when empty); a scripted
// backend passes its virtual time. `dataDirectory` is the game's data
// folder, the one its start-up is given; playback makes a private copy of it
// and runs the game there.
std::unique_ptr<RecordingPlatform> startRecording(std::FILE* file, const std::string& path, Platform& real,
                                                  const std::string& programVersion,
                                                  const std::string& dataDirectory, TimeSource time = {});

}  // namespace volmark::replay
