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
// keys between its own steps, as it would from an interrupt handler, and
// each event reaches the first read whose game time is at or after the
// event's own time, as a key is seen on the desktop at the first step after
// it. Waits follow the deadline rules of wait_pacer.hpp; polling loops that
// find nothing 64 times in a row wait in the browser until an event arrives
// or a presentation is due, so a menu left alone costs next to nothing.

#include <array>
#include <cstdint>
#include <string>

#include "platform/backend/backend_core.hpp"
#include "platform/backend/console_picture.hpp"
#include "platform/platform.hpp"
#include "platform/web/typed_keys.hpp"
#include "platform/web/wait_pacer.hpp"

namespace volmark::web {

class WebPlatform : public BackendCore {
public:
    // Hands the page the places of the display memory; the page shows the
    // (empty) text console.
    WebPlatform();
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    double secondsSinceMidnight() override;
    void waitMicroseconds(int64_t microseconds) override;
    void waitForKeyPress(double seconds) override;

private:
    // Takes the events of the page's queue stamped at or before the game
    // time (wait_pacer.hpp); returns whether a key event came.
    bool pump() override;
    bool idleWait() override;
    void busyPoll() override;
    void mirrorLine(const std::string& utf8, ConsoleStream stream) override;
    void pictureChanged() override;
    void consoleChanged() override;
    void tableOff() override;

    // Takes the events of the page's queue stamped at or before `upTo`.
    bool takeEvents(double upTo);
    void handleKey(bool press, const struct PageEvent& event);
    void yieldToPage(double milliseconds);

    std::array<uint8_t, consolePicturePixels> consoleImage_{};
    LockCorrection locks_;
    WaitPacer pacer_;
};

}  // namespace volmark::web
