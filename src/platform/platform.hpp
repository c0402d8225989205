#pragma once
// What the game needs from the machine it runs on: a 320x200 picture with a
// 256-entry palette and an 80x25 text console, raw key presses and releases as
// set-1 scan code bytes, typed characters, a clock and a way to end. One
// implementation is installed at start-up; the game reaches it through
// platform().

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/picture.hpp"

namespace volmark {

// Receives every byte the keyboard sends while the key state table is on.
// It carries its receiver, so platforms that pass keys on (the recorder, the
// player) chain one over another without a global of their own.
using KeySink = std::function<void(uint8_t byte)>;

// The time for waitForKeyPress that waits for a key however long it takes.
constexpr double waitWithoutLimit = -1.0;

// Which standard stream a text console line is mirrored to.
enum class ConsoleStream { out, err };

// Thrown to end the program; only main() catches it, so every backend can shut
// down cleanly and tests can see how the run ended. After a fatal stop that a
// file caused, `reason` is the line naming the file and why, as standard
// error has it after "volmark: ", for whoever shows it to a player without a
// terminal; empty otherwise.
struct ProgramExit {
    int status;
    std::string reason = {};
};

class Platform {
public:
    virtual ~Platform() = default;

    // Display. The program starts on the text console.
    virtual void setGraphicsMode() = 0;  // 320x200, cleared, default colours
    virtual void setTextMode() = 0;      // 80x25 text console, cleared
    virtual void showPage(PictureView pixels) = 0;  // returns at once
    virtual void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) = 0;  // low 6 bits used
    virtual void clearTextConsole() = 0;
    // Prints one line of PC-character-set bytes at the cursor and moves to the
    // next line; also mirrors it to the given standard stream.
    virtual void printLine(std::string_view bytes, ConsoleStream stream) = 0;

    // Keyboard. While capturing, every press and release reaches the sink as
    // a set-1 byte (releases with bit 7 set, cursor-block keys after the
    // prefix 224), typed input is withheld, and the lock keys' state is saved;
    // releaseKeys() stops that, restores the lock keys and drops whatever was
    // typed meanwhile.
    virtual void captureKeys(KeySink sink) = 0;
    virtual void releaseKeys() = 0;
    // Delivers pending key events without waiting. Polling loops call it.
    virtual void pollEvents() = 0;
    // Typed-character source, asked without waiting: "" when nothing is
    // waiting, one byte for an ordinary key (Backspace 8, Enter 13, Escape 27,
    // Tab 9), or "\0" followed by the set-1 code for keys without a character.
    virtual std::string readTypedKey() = 0;

    // Clock.
    virtual double secondsSinceMidnight() = 0;
    // Spends the given time while key events keep arriving.
    virtual void waitMicroseconds(int64_t microseconds) = 0;
    // Waits until a key is pressed (a press during the wait; releases and
    // earlier presses do not count) or the time has passed; waitWithoutLimit
    // (or any other negative time) waits for a key however long it takes.
    virtual void waitForKeyPress(double seconds) = 0;
};

// The installed platform; installPlatform() must have been called.
Platform& platform();
void installPlatform(Platform* implementation);

}  // namespace volmark
