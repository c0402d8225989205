#pragma once
// What every interactive backend does alike, below the platform interface:
// the display memory a PC has (the 320x200 picture, the colour table and the
// 80x25 text console, with text written over the picture in graphics mode),
// the keys whose presses reached the key table and their delivery to it as
// set-1 bytes, Pause's sequence, the release of every held key when the
// window or page loses the keyboard, the queue of typed keys, and the count
// of polls that found nothing, after which a polling loop waits for input.
//
// A backend derives from it and adds only what differs: where events come
// from (pump), how it waits, how the picture is presented (the change
// hooks), and what the text console's lines are mirrored to.

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "platform/backend/key_table.hpp"
#include "platform/backend/text_console.hpp"
#include "platform/picture.hpp"
#include "platform/platform.hpp"

namespace volmark {

class BackendCore : public Platform {
public:
    // Polling loops that find nothing this many times in a row, with no wait
    // and no page shown in between, wait for input in each further poll.
    static constexpr int idlePollLimit = 64;
    // The BIOS keeps fifteen typed keys; so does the queue, dropping the rest.
    static constexpr std::size_t typedQueueLimit = 15;
    // The colour of text written over the picture: bright white by default.
    static constexpr uint8_t pictureTextColour = 15;
    // A year: longer than any wait the game asks for; longer waits are cut
    // to it, which only keeps deadline arithmetic from overflowing.
    static constexpr int64_t longestWaitMicroseconds = 365LL * 24 * 3600 * 1'000'000;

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

    // Quick taps kept: a key released before the game has polled the
    // keyboard five times since its press (pollEvents; waits do not count)
    // stays down in the table until it has, so that every press acts, however
    // short. A new press of the key delivers its held release first; focus
    // loss and the table going on or off deliver every release held. Off by
    // default: then a press and release between two polls are never seen.
    void setKeepTaps(bool keep) { keepTaps_ = keep; }
    static constexpr int pollsBeforeRelease = 5;

    // What the display memory holds.
    bool graphicsMode() const { return graphics_; }
    std::span<const uint8_t, pictureBytes> picture() const { return display_; }
    const uint8_t* displayMemory() const { return display_.data(); }
    const std::array<uint32_t, paletteEntries>& colours() const { return colours_; }  // 0x00RRGGBB
    uint32_t displayColour(uint8_t index) const { return colours_[index]; }
    const TextConsole& textConsole() const { return console_; }
    // The console's lines as UTF-8 text, a line end after each, the blanks
    // at the end of each line and the blank lines at the end left out.
    std::string consoleText() const;

protected:
    BackendCore();

    // The backend's own part.

    // Takes every event waiting for the program; returns whether a key or
    // typed event came.
    virtual bool pump() = 0;
    // A poll after idlePollLimit polls that found nothing: waits until input
    // arrives (or the backend has other work due) and takes it; returns
    // whether input came.
    virtual bool idleWait() = 0;
    // A poll that did not wait: for work the backend must do now and then.
    virtual void busyPoll() {}
    // A console line, as UTF-8 without its line end, for the standard stream.
    virtual void mirrorLine(const std::string& utf8, ConsoleStream stream) = 0;
    // The picture or its colours changed (in graphics mode), or the console.
    virtual void pictureChanged() {}
    virtual void consoleChanged() {}
    // The key table goes on (wasOff: it was off until now).
    virtual void tableGoingOn(bool /*wasOff*/) {}
    // The key table is about to go off, having been on.
    virtual void tableGoingOff() {}
    // The key table is off: drop the input that came while it was on.
    virtual void tableOff() {}
    // Typed keys are asked for.
    virtual void beforeTypedRead() {}

    // What the core does for the backend's events.

    bool capturing() const { return static_cast<bool>(sink_); }
    // A press, auto-repeat or release of a key; row is null for a key the
    // table lacks. A fresh press (not a repeat) of any key counts for key
    // waits; while the table is on the key's bytes reach it.
    void keyEvent(const KeyRow* row, bool press, bool repeat);
    // The key's press or release reaches the table while it is on, and the
    // key counts as held until its release.
    void deliverKey(Set1Key key, bool press);
    bool held(Set1Key key) const { return held_.test(static_cast<std::size_t>(slotOf(key))); }
    // The window or page lost the keyboard: every held key is released, as
    // its own release will never come.
    void releaseHeldKeys();
    // Typed keys: one answer of the typed-character source, or each
    // character of UTF-8 text that the PC character set has.
    void queueTyped(std::string key);
    void queueTypedText(std::string_view utf8);

    // Key waits: a press since beginKeyWait ends them.
    void beginKeyWait() { pressSeen_ = false; }
    void notePress() { pressSeen_ = true; }
    bool pressSeen() const { return pressSeen_; }
    // A wait or a shown page: the polling loop is not idle.
    void noteActivity() { idlePolls_ = 0; }
    // A poll found something or not; waits for input after many that did not.
    void noteIdle(bool foundSomething);

private:
    void deliverPause();
    void sendKey(Set1Key key, bool press);
    // Counts a poll for every key down and delivers the releases held long
    // enough; everything held when all is set.
    void deliverHeldReleases(bool all);

    std::array<uint8_t, pictureBytes> display_{};
    std::array<uint32_t, paletteEntries> colours_{};
    TextConsole console_;
    int pictureRow_ = 0;  // text cursor row while in graphics mode
    bool graphics_ = false;

    KeySink sink_;
    std::bitset<keySlots> held_;  // keys whose press reached the sink
    bool keepTaps_ = false;
    std::array<uint8_t, keySlots> pollsSincePress_{};  // up to pollsBeforeRelease
    std::bitset<keySlots> releaseHeld_;  // released, but still down in the table
    std::deque<std::string> typed_;
    bool pressSeen_ = false;
    int idlePolls_ = 0;
};

}  // namespace volmark
