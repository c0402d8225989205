#pragma once
// The real backend: an SDL2 window for the picture and the text console, the
// keyboard as set-1 bytes and typed characters, and a clock that sleeps.
//
// Showing a page only copies it; the picture is converted and presented from
// the event pump, when it changed and at most once per display refresh, so
// the game's pace never waits for the display. A presentation that leaves
// the window all black (the window's opening, a mode switch) does not
// count: the first picture after it is shown at the next pump. Every call
// that pumps events (pollEvents, readTypedKey, waitMicroseconds,
// waitForKeyPress) may present; inside a wait only when the presentation
// fits in the time left. Until the first picture is shown, a pump that does
// not wait fetches nothing from the window system (takeEvent).
//
// Waits block in SDL's event queue, handling each event as it comes, until
// shortly before their deadline, then sleep and spin through the last tens
// of microseconds (at most 100). Polling loops that find no key or text
// event 64 times in a row, with no wait and no page shown in between, block
// in the event queue in each further poll until an event arrives or a
// presentation is due: waiting on the player costs next to nothing, and a
// key counts the moment it comes.
//
// Closing the window ends the program with status 0 at the next pump; during
// waitForKeyPress it only ends the wait, so the caller (the fatal stop, the
// credits) ends the program with its own status.
//
// Alt+Enter (main or keypad Enter) switches between window and full screen
// and belongs to the backend alone: neither its press, its repeats nor its
// release reach the key table or the typed input, and it ends no key wait.
// So does F12, which saves a screenshot of what the window shows as a PNG in
// the working directory (screenshot.hpp) and says where on standard output.
//
// Game controllers' buttons stand for keys (controllers.hpp): they reach the
// key table as the keyboard's keys do and end a key wait, but type nothing
// while the table is off. Focus loss and a controller's removal release the
// keys its buttons hold. SDL's controller support (some milliseconds to
// start) is started once the first picture is presented, or at the first
// wait for input if that comes sooner (finishOpening): the first picture
// need not wait for it, and controllers plugged in already arrive then as
// added devices.
//
// Switching the key table off (releaseKeys, or the program ending with the
// table on when its window was closed) undoes the lock key presses the game
// received while it was on, in the window system where it can and in the
// typed input where it cannot (lock_keys.hpp).
//
// The window opens only on a display the player can see (video_start.hpp).

#include <SDL2/SDL.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/backend_core.hpp"
#include "platform/picture.hpp"
#include "platform/platform.hpp"
#include "platform/sdl/controllers.hpp"
#include "platform/sdl/display_options.hpp"
#include "platform/sdl/lock_keys.hpp"
#include "platform/sdl/screen_presenter.hpp"
#include "platform/sdl/video_start.hpp"

namespace volmark {

class SdlPlatform : public BackendCore {
public:
    // Opens the window on the text console, full screen or not and scaled as
    // the options say, on the video that was started before (and that
    // outlives the backend); throws std::runtime_error with SDL's reason
    // when that fails.
    explicit SdlPlatform(const VideoStarted& video, const DisplayOptions& options = {});
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    double secondsSinceMidnight() override;
    void waitMicroseconds(int64_t microseconds) override;
    void waitForKeyPress(double seconds) override;

    // For tests and benchmarks: present now, whatever is due, and look at
    // what the backend holds.
    void presentNow();
    ScreenPresenter& presenter() { return *presenter_; }

private:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration unlimited = Clock::duration::max();

    // What a window close does during a pump.
    enum class QuitHandling {
        endsProgram,  // ProgramExit{0} at once
        endsWait,     // only remembered: the key wait ends, its caller decides
    };

    bool pump() override { return pump(unlimited); }
    bool idleWait() override;
    void mirrorLine(const std::string& utf8, ConsoleStream stream) override;
    void pictureChanged() override { dirty_ = true; }
    void consoleChanged() override { dirty_ = true; }
    void tableGoingOn(bool wasOff) override;
    void tableGoingOff() override;
    void tableOff() override;
    void beforeTypedRead() override;

    // Handles every pending event and presents when due, if a presentation
    // fits in the budget; returns whether any key or text arrived.
    bool pump(Clock::duration presentBudget, QuitHandling quit = QuitHandling::endsProgram);
    // The next event to handle, if any (takeEvent's comment says which).
    bool takeEvent(SDL_Event& event);
    bool handleEvent(const SDL_Event& event);
    void handleKey(const SDL_KeyboardEvent& key);
    // Whether the event is Alt+Enter's or belongs to an Enter key pressed
    // with Alt: the backend's alone, which switches full screen.
    bool altEnter(const SDL_KeyboardEvent& key);
    void deliverScancode(SDL_Scancode scancode, bool press);
    // Undoes the lock presses the game received while the table was on.
    void undoLockPresses();
    void handleButton(const SDL_ControllerButtonEvent& button);
    void handleControllerRemoved(SDL_JoystickID controller);
    // The window's opening is over: the first picture has been shown, or
    // the game waits for the player first. What the first picture need not
    // wait for is done now: SDL's controller support starts, the pointer
    // is hidden over the full screen, and pumps fetch the window system's
    // events.
    void finishOpening();
    void takeScreenshot();
    void queueTypedPress(SDL_Scancode scancode);
    void presentIfDue(Clock::duration budget);
    void present();
    // Blocks in the event queue until an event comes (and handles it), a
    // presentation is due or the time is up; returns whether a key or text
    // arrived.
    bool blockForEvent(Clock::duration longest, QuitHandling quit);
    void sleepFor(Clock::duration length);
    Clock::duration spinWindow() const;

    std::unique_ptr<ScreenPresenter> presenter_;
    bool dirty_ = true;
    Clock::time_point lastPresent_{};
    Clock::duration refresh_{};
    Clock::duration presentCost_{};

    Controllers controllers_;
    bool opened_ = false;
    bool controllersStarted_ = false;
    std::bitset<SDL_NUM_SCANCODES> altEnterHeld_;  // Enter keys held since an Alt+Enter press
    LockKeys lockKeys_;
    bool quitRequested_ = false;
    Clock::duration lateWake_ = std::chrono::microseconds(50);
};

}  // namespace volmark
