#pragma once
// The browser backend: the picture and the text console in a canvas of the
// page, the keyboard (and game controllers) as set-1 bytes and typed
// characters, and a clock whose waits give control back to the browser.
//
// The page's script (web/volmark-page.js) owns the canvas and the event
// listeners; this side keeps what a PC's display memory holds (the 320x200
// page, the colour table, the text console drawn as a 640x200 image) where
// the script reads it, and tells the script when it changed. The script
// draws at most once per animation frame, and only after a change.
//
// Key events wait in the script's queue until this side takes them, in any
// call that pumps (pollEvents, readTypedKey, the waits): the game reads its
// keys between its own steps, as it would from an interrupt handler. Waits
// follow the deadline rules of wait_pacer.hpp; polling loops that find
// nothing 64 times in a row wait in the browser until an event arrives or
// a presentation is due, so a menu left alone costs next to nothing.

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/backend/console_picture.hpp"
#include "platform/picture.hpp"
#include "platform/platform.hpp"
#include "platform/backend/text_console.hpp"
#include "platform/web/key_codes.hpp"
#include "platform/web/typed_keys.hpp"
#include "platform/web/wait_pacer.hpp"

namespace volmark::web {

class WebPlatform : public Platform {
public:
    // Hands the page the places of the display memory; the page shows the
    // (empty) text console.
    WebPlatform();
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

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
    enum class KeyMotion { press, release };

    // Takes every event waiting in the page's queue; returns whether a key
    // event came.
    bool pump();
    void handleKey(bool press, const struct PageEvent& event);
    void deliver(const KeyCode& key, KeyMotion motion);
    // Pause (Break with Ctrl down): its bytes at once, on the first press.
    void deliverPause();
    void releaseHeldKeys();
    void queueTyped(std::string key);
    void changed();
    void consoleChanged();
    void noteIdle(bool foundSomething);
    void yieldToPage(double milliseconds);

    std::array<uint8_t, pictureBytes> display_{};
    std::array<uint32_t, paletteEntries> colours_{};  // 0x00RRGGBB
    std::array<uint8_t, consolePicturePixels> consoleImage_{};
    TextConsole console_;
    int pictureRow_ = 0;  // text cursor row while in graphics mode
    bool graphics_ = false;

    KeySink sink_;
    std::bitset<keySlots> held_;  // keys whose press reached the sink
    LockCorrection locks_;
    std::deque<std::string> typed_;
    bool pressSeen_ = false;
    int idlePolls_ = 0;
    WaitPacer pacer_;
};

}  // namespace volmark::web
