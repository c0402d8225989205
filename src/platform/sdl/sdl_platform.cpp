#include "platform/sdl/sdl_platform.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/backend/key_table.hpp"
#include "platform/backend/local_clock.hpp"
#include "platform/sdl/screenshot.hpp"
#include "platform/sdl/video_start.hpp"
#include "platform/sdl/x11_server.hpp"
#include "platform/set1.hpp"

namespace volmark {

namespace {

using namespace std::chrono_literals;

// Waits block in SDL's event queue, which wakes at once for every event, for
// at most this long at a time, and idle polls too: the player is answered at
// once, and a machine left in a menu sees some ten wake-ups a second.
constexpr auto longestBlock = 100ms;
// A blocked wait ends on whole milliseconds and may end one late; the rest
// of a timed wait, from this far before its end, is a sleep and a spin.
constexpr auto blockMargin = 2ms;
// The last stretch of a wait is spent spinning instead of sleeping: a sleep
// may end some tens of microseconds late, a spin on the clock does not. The
// stretch is twice the latest a recent sleep woke, within these bounds.
constexpr auto shortestSpin = 20us;
constexpr auto longestSpin = 100us;
constexpr SDL_Keymod lockKeys = static_cast<SDL_Keymod>(KMOD_CAPS | KMOD_NUM | KMOD_SCROLL);

// The key that saves a screenshot; screenshots go to the working directory.
constexpr SDL_Scancode screenshotKey = SDL_SCANCODE_F12;
constexpr const char* screenshotFolder = "./";

bool isEnter(SDL_Scancode scancode) {
    return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

// Window events after which the window system may no longer show what was
// presented: the window needs drawing again.
bool losesContents(uint8_t windowEvent) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

bool isInputEvent(uint32_t type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT || type == SDL_QUIT ||
           type == SDL_CONTROLLERBUTTONDOWN || type == SDL_CONTROLLERBUTTONUP;
}

}  // namespace

SdlPlatform::SdlPlatform(const VideoStarted& /*video*/, const DisplayOptions& options) {
#ifdef __linux__
    // Sleeps end within a few microseconds of their time instead of the
    // default 50 us slack, so a wait needs to spin only briefly at its end.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    presenter_ = std::make_unique<ScreenPresenter>(options);
    // SDL starts with text input on; it goes on only while the key table is
    // off and typed characters are asked for (readTypedKey, releaseKeys).
    SDL_StopTextInput();
    refresh_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(presenter_->refreshSeconds()));
    // The window opens on the (empty) text console: all black, which the X
    // server may have painted already.
    present();
}

SdlPlatform::~SdlPlatform() {
    // The program ends with the table on only when its window was closed:
    // the locks are put back all the same, while the window still exists.
    if (capturing()) {
        undoLockPresses();
    }
    controllers_.closeAll();
    presenter_.reset();
    if (controllersStarted_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

void SdlPlatform::finishOpening() {
    if (opened_) {
        return;
    }
    opened_ = true;
    // Without game controller support the game still plays from the
    // keyboard; controllers already plugged in arrive as added devices.
    controllersStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    presenter_->settleCursor();
}

// The backend's part of the core's work.

void SdlPlatform::mirrorLine(const std::string& utf8, ConsoleStream stream) {
    std::FILE* mirror = stream == ConsoleStream::err ? stderr : stdout;
    std::fputs((utf8 + '\n').c_str(), mirror);
    std::fflush(mirror);
}

void SdlPlatform::tableGoingOn(bool wasOff) {
    if (wasOff) {
        lockKeys_.tableOn();
    }
    SDL_StopTextInput();
    controllers_.forgetHeld();
}

void SdlPlatform::tableGoingOff() { undoLockPresses(); }

void SdlPlatform::tableOff() {
    controllers_.forgetHeld();
    // Nothing typed while the table was on may reach the typed input.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    SDL_StartTextInput();
}

void SdlPlatform::beforeTypedRead() {
    if (!capturing() && !SDL_IsTextInputActive()) {
        SDL_StartTextInput();
    }
}

void SdlPlatform::undoLockPresses() {
    // Presses still in the queue came to the window while the table was on,
    // and the window system has toggled its locks for them already.
    SDL_PumpEvents();
    SDL_Event queued[32];
    int count = 0;
    while ((count = SDL_PeepEvents(queued, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN)) > 0) {
        for (int i = 0; i < count; ++i) {
            if (queued[i].key.repeat == 0) {
                lockKeys_.received(queued[i].key.keysym.scancode);
            }
        }
    }
    const SDL_Keymod toggled = lockKeys_.toggledWhileOn();
    // SDL's record: the locks as the player had them, the presses the game
    // received undone; Shift, Ctrl and Alt count as released, whatever
    // happened meanwhile.
    SDL_SetModState(static_cast<SDL_Keymod>((SDL_GetModState() ^ toggled) & lockKeys));
    // The window system's: undone there where it lets the backend, else
    // made up for in the typed input from now on.
    const auto inSystem = static_cast<SDL_Keymod>(toggled & (KMOD_CAPS | KMOD_NUM));
    lockKeys_.correctFromNowOn(toggleServerLocks(presenter_->window(), inSystem));
    lockKeys_.tableOn();
}

// Clock.

double SdlPlatform::secondsSinceMidnight() { return secondsSinceLocalMidnight(); }

void SdlPlatform::waitMicroseconds(int64_t microseconds) {
    noteActivity();
    // The longest pause the game can ask for is some 81 days; the clamp only
    // keeps the deadline arithmetic from overflowing for absurd requests.
    microseconds = std::clamp<int64_t>(microseconds, 0, longestWaitMicroseconds);
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(microseconds);
    for (;;) {
        Clock::time_point now = Clock::now();
        if (now >= deadline) {
            break;
        }
        pump(deadline - now);
        now = Clock::now();
        Clock::duration rest = deadline - now;
        const Clock::duration spin = spinWindow();
        if (rest <= spin) {
            // A plain spin: yielding here would hand the processor to any
            // other runnable program for a whole time slice.
            while (Clock::now() < deadline) {
            }
            break;
        }
        if (rest > 2 * blockMargin) {
            blockForEvent(rest - blockMargin, QuitHandling::endsProgram);
            continue;
        }
        sleepFor(rest - spin);
    }
    // Key events that came during the last stretch reach the table too;
    // presenting now would only make the wait late.
    pump(Clock::duration::zero());
}

void SdlPlatform::waitForKeyPress(double seconds) {
    noteActivity();
    // Presses that happened before the wait do not end it.
    pump(unlimited, QuitHandling::endsWait);
    beginKeyWait();
    const bool endless = seconds < 0;  // waitWithoutLimit or any other negative time
    const double limited = std::min(endless ? 0.0 : seconds, longestWaitMicroseconds / 1e6);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(limited));
    // Closing the window ends the wait like a key would; the caller then ends
    // the program with its own status (1 after a fatal error, 0 after the
    // credits), and a later pump would end it with 0.
    while (!pressSeen() && !quitRequested_) {
        Clock::time_point now = Clock::now();
        if (!endless && now >= deadline) {
            break;
        }
        // A key wait needs no precision: it may end a millisecond late.
        blockForEvent(endless ? unlimited : deadline - now + 1ms, QuitHandling::endsWait);
        pump(unlimited, QuitHandling::endsWait);
    }
}

// Screenshots.

void SdlPlatform::takeScreenshot() {
    const RgbImage image = graphicsMode() ? pictureImage(picture(), colours()) : consoleImage(textConsole());
    const ScreenshotResult result = saveScreenshot(image, screenshotFolder, localTimeNow());
    // A screenshot that failed is only reported: the game goes on.
    if (result.saved) {
        std::printf("Screenshot saved to %s\n", result.path.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "volmark: screenshot not saved to %s: %s\n", result.path.c_str(),
                     result.problem.c_str());
    }
}

// Testing and benchmarking.

void SdlPlatform::presentNow() { present(); }

// Event pump.

bool SdlPlatform::pump(Clock::duration presentBudget, QuitHandling quit) {
    bool found = false;
    SDL_Event event;
    while (takeEvent(event)) {
        found = handleEvent(event) || found;
    }
    if (quitRequested_ && quit == QuitHandling::endsProgram) {
        throw ProgramExit{0};
    }
    presentIfDue(presentBudget);
    return found;
}

bool SdlPlatform::takeEvent(SDL_Event& event) {
    // Until the window's opening is over (finishOpening), the window
    // system's events are left where they are: those of the opening (its
    // mapping, the focus) cost SDL a dozen round trips to the X server,
    // which the first picture need not wait for. Events in SDL's own queue
    // are taken all the same, and a wait fetches everything.
    if (!opened_) {
        return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    }
    return SDL_PollEvent(&event) != 0;
}

bool SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quitRequested_ = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(event.key);
            break;
        case SDL_TEXTINPUT:
            if (!capturing()) {
                if (std::optional<std::string> text = lockKeys_.correctedText(event.text.text)) {
                    queueTypedText(*text);
                }
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            handleButton(event.cbutton);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            controllers_.open(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            handleControllerRemoved(event.cdevice.which);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                releaseHeldKeys();
            }
            if (losesContents(event.window.event)) {
                presenter_->windowDisturbed();
            }
            dirty_ = true;
            break;
        default:
            break;
    }
    return isInputEvent(event.type);
}

void SdlPlatform::handleKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode scancode = key.keysym.scancode;
    if (static_cast<std::size_t>(scancode) >= altEnterHeld_.size()) {
        return;
    }
    const bool press = key.type == SDL_KEYDOWN;
    const bool repeat = key.repeat != 0;
    if (scancode == screenshotKey) {
        // F12 belongs to the backend like Alt+Enter: it saves a screenshot,
        // and none of its presses, repeats and releases reach the game.
        if (press && !repeat) {
            takeScreenshot();
        }
        return;
    }
    if (altEnter(key)) {
        return;
    }
    const KeyRow* row = keyForUsage(scancode);
    if (capturing() && press && !repeat) {
        lockKeys_.received(scancode);
    }
    keyEvent(row, press, repeat);
    if (!capturing() && press) {
        queueTypedPress(scancode);
    }
}

bool SdlPlatform::altEnter(const SDL_KeyboardEvent& key) {
    const auto slot = static_cast<std::size_t>(key.keysym.scancode);
    const bool press = key.type == SDL_KEYDOWN;
    if (press && key.repeat == 0) {
        // Whether a key press is Alt+Enter is settled when it goes down and
        // holds until its release, whatever Alt does meanwhile: so the table
        // sees either the whole press of an Enter key or nothing of it, and
        // no Enter stays down in it.
        const bool altEnter = isEnter(key.keysym.scancode) && (key.keysym.mod & KMOD_ALT) != 0;
        altEnterHeld_.set(slot, altEnter);
        if (altEnter) {
            presenter_->toggleFullscreen();
            dirty_ = true;
        }
    }
    if (!altEnterHeld_.test(slot)) {
        return false;
    }
    if (!press) {
        altEnterHeld_.reset(slot);
    }
    return true;
}

void SdlPlatform::deliverScancode(SDL_Scancode scancode, bool press) {
    if (const KeyRow* row = keyForUsage(scancode)) {
        deliverKey(row->key, press);
    }
}

void SdlPlatform::handleButton(const SDL_ControllerButtonEvent& button) {
    const bool press = button.type == SDL_CONTROLLERBUTTONDOWN;
    const std::optional<SDL_Scancode> key = press ? controllers_.press(button.which, button.button)
                                                  : controllers_.release(button.which, button.button);
    if (!key) {
        return;
    }
    if (press) {
        notePress();
    }
    // While the key table is off the typed answers come from the keyboard
    // alone: a button types nothing (and deliverKey sends nothing then).
    deliverScancode(*key, press);
}

void SdlPlatform::handleControllerRemoved(SDL_JoystickID controller) {
    // A controller pulled out with a button down sends no release of its own.
    for (SDL_Scancode key : controllers_.remove(controller)) {
        deliverScancode(key, false);
    }
}

void SdlPlatform::queueTypedPress(SDL_Scancode scancode) {
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    if (std::optional<char> missing = lockKeys_.keypadPress(scancode, numLock)) {
        queueTyped(std::string(1, *missing));
        return;
    }
    // Characters arrive as SDL_TEXTINPUT; the other keys type bytes of their own.
    if (const KeyRow* row = keyForUsage(scancode)) {
        queueTyped(typedBytes(*row, numLock));
    }
}

// Presentation.

void SdlPlatform::presentIfDue(Clock::duration budget) {
    if (!dirty_) {
        return;
    }
    const Clock::duration since = Clock::now() - lastPresent_;
    if (since < refresh_) {
        return;
    }
    // Inside a wait whose rest is not comfortably longer than a presentation
    // (which varies with the load of the machine and the display server),
    // presenting could make the wait late: put it off, but never by more
    // than a whole refresh.
    if (budget != unlimited && 2 * presentCost_ > budget && since < 2 * refresh_) {
        return;
    }
    present();
}

void SdlPlatform::present() {
    const Clock::time_point start = Clock::now();
    const bool presented = graphicsMode() ? presenter_->presentPicture(picture(), colours())
                                          : presenter_->presentConsole(textConsole());
    dirty_ = false;
    if (!presented) {
        return;
    }
    // A window that shows only black (its opening, a screen just cleared by
    // a mode switch) holds no picture back: the first one after it is shown
    // at once, not a refresh later.
    lastPresent_ = presenter_->showsBlack() ? Clock::time_point{} : start;
    if (!presenter_->showsBlack()) {
        finishOpening();
    }
    // A slowly decaying maximum: one slow presentation is remembered for a
    // while, so waits plan for it.
    const Clock::duration cost = Clock::now() - start;
    presentCost_ = std::max(cost, presentCost_ - presentCost_ / 8);
}

bool SdlPlatform::idleWait() {
    const bool came = blockForEvent(unlimited, QuitHandling::endsProgram);
    // Whatever else came with it, and the presentation if one is due.
    pump(unlimited);
    return came;
}

bool SdlPlatform::blockForEvent(Clock::duration longest, QuitHandling quit) {
    finishOpening();  // waiting for the player, whatever the window shows
    Clock::duration limit = std::min<Clock::duration>(longest, longestBlock);
    if (dirty_) {
        // Wake for the presentation; when it is due now, the caller's pump
        // does it.
        const Clock::duration untilDue = lastPresent_ + refresh_ - Clock::now();
        limit = std::min(limit, std::max(untilDue, Clock::duration::zero()));
    }
    // Whole milliseconds: rounded down in a timed wait, which must not
    // overrun, but one at least, so that a presentation put off (see
    // presentIfDue) is not waited for by spinning; rounded up otherwise.
    auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(limit);
    if (longest == unlimited) {
        milliseconds = std::chrono::ceil<std::chrono::milliseconds>(limit);
    } else if (milliseconds < 1ms && longest >= 1ms) {
        milliseconds = 1ms;
    }
    if (milliseconds.count() <= 0) {
        return false;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds.count())) == 0) {
        return false;
    }
    const bool found = handleEvent(event);
    if (quitRequested_ && quit == QuitHandling::endsProgram) {
        throw ProgramExit{0};
    }
    return found;
}

void SdlPlatform::sleepFor(Clock::duration length) {
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(length);
    // A slowly decaying maximum of how late sleeps wake.
    const Clock::duration late = Clock::now() - start - length;
    lateWake_ = std::max(late, lateWake_ - lateWake_ / 16);
}

SdlPlatform::Clock::duration SdlPlatform::spinWindow() const {
    return std::clamp<Clock::duration>(2 * lateWake_, shortestSpin, longestSpin);
}

}  // namespace volmark
