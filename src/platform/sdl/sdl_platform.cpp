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

#include "platform/backend/display_colours.hpp"
#include "platform/backend/local_clock.hpp"
#include "platform/sdl/key_map.hpp"
#include "platform/backend/pc_charset.hpp"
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
// Polling loops that find nothing new this many times in a row, with no wait
// and no page shown in between, block in the event queue from then on until
// something arrives or a presentation is due.
constexpr int idlePollLimit = 64;
// A year: longer than any wait the game asks for.
constexpr int64_t longestWaitMicroseconds = 365LL * 24 * 3600 * 1'000'000;
// The BIOS keeps fifteen typed keys; so does this queue, dropping the rest.
constexpr std::size_t typedQueueLimit = 15;
// The colour of text written over the picture: bright white by default.
constexpr uint8_t pictureTextColour = 15;

constexpr SDL_Keymod lockKeys = static_cast<SDL_Keymod>(KMOD_CAPS | KMOD_NUM | KMOD_SCROLL);

// The key that saves a screenshot; screenshots go to the working directory.
constexpr SDL_Scancode screenshotKey = SDL_SCANCODE_F12;
constexpr const char* screenshotFolder = "./";

bool isEnter(SDL_Scancode scancode) {
    return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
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
    // Without game controller support the game still plays from the
    // keyboard; controllers already plugged in arrive as added devices.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    try {
        presenter_ = std::make_unique<ScreenPresenter>(options);
    } catch (...) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        throw;
    }
    // SDL starts with text input on; it goes on only while the key table is
    // off and typed characters are asked for (readTypedKey, releaseKeys).
    SDL_StopTextInput();
    colours_ = defaultRgb888Colours();
    refresh_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(presenter_->refreshSeconds()));
    present();  // the window opens on the (empty) text console
}

SdlPlatform::~SdlPlatform() {
    // The program ends with the table on only when its window was closed:
    // the locks are put back all the same, while the window still exists.
    if (sink_ != nullptr) {
        undoLockPresses();
    }
    controllers_.closeAll();
    presenter_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Display.

void SdlPlatform::setGraphicsMode() {
    graphics_ = true;
    display_.fill(0);
    colours_ = defaultRgb888Colours();
    pictureRow_ = 0;
    dirty_ = true;
}

void SdlPlatform::setTextMode() {
    graphics_ = false;
    console_.clear();
    dirty_ = true;
}

void SdlPlatform::showPage(PictureView pixels) {
    std::memcpy(display_.data(), pixels.data(), display_.size());
    dirty_ = true;
    idlePolls_ = 0;
}

void SdlPlatform::setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    colours_[index] = rgb888(red, green, blue);
    dirty_ = true;
}

void SdlPlatform::clearTextConsole() {
    console_.clear();
    pictureRow_ = 0;
    dirty_ = true;
}

void SdlPlatform::printLine(std::string_view bytes, ConsoleStream stream) {
    std::FILE* mirror = stream == ConsoleStream::err ? stderr : stdout;
    std::string text = utf8FromPcBytes(bytes);
    text += '\n';
    std::fputs(text.c_str(), mirror);
    std::fflush(mirror);
    if (graphics_) {
        // As the BIOS writes text in the 256-colour mode: over the picture,
        // in 8x8 cells, 40 to a row.
        auto write = [this](int row, std::string_view chunk) {
            drawPictureTextRow(display_, row, chunk, pictureTextColour);
        };
        auto scroll = [this] { scrollPictureText(display_); };
        printWrapped(bytes, pictureTextColumns, consoleRows, pictureRow_, write, scroll);
    } else {
        console_.printLine(bytes);
    }
    dirty_ = true;
}

// Keyboard.

void SdlPlatform::captureKeys(KeySink sink) {
    if (sink_ == nullptr) {
        lockKeys_.tableOn();
    }
    SDL_StopTextInput();
    held_.reset();
    controllers_.forgetHeld();
    sink_ = std::move(sink);
}

void SdlPlatform::releaseKeys() {
    if (sink_ != nullptr) {
        undoLockPresses();
    }
    sink_ = nullptr;
    held_.reset();
    controllers_.forgetHeld();
    // Nothing typed while the table was on may reach the typed input.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    typed_.clear();
    SDL_StartTextInput();
}

void SdlPlatform::pollEvents() { noteIdle(pump(unlimited)); }

std::string SdlPlatform::readTypedKey() {
    if (sink_ == nullptr && !SDL_IsTextInputActive()) {
        SDL_StartTextInput();
    }
    bool found = pump(unlimited);
    if (sink_ != nullptr || typed_.empty()) {
        noteIdle(found);
        return {};
    }
    std::string key = std::move(typed_.front());
    typed_.pop_front();
    idlePolls_ = 0;
    return key;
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
    idlePolls_ = 0;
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
    idlePolls_ = 0;
    // Presses that happened before the wait do not end it.
    pump(unlimited, QuitHandling::endsWait);
    pressSeen_ = false;
    const bool endless = seconds < 0;  // waitWithoutLimit or any other negative time
    const double limited = std::min(endless ? 0.0 : seconds, longestWaitMicroseconds / 1e6);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(limited));
    // Closing the window ends the wait like a key would; the caller then ends
    // the program with its own status (1 after a fatal error, 0 after the
    // credits), and a later pump would end it with 0.
    while (!pressSeen_ && !quitRequested_) {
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
    const RgbImage image = graphics_ ? pictureImage(display_, colours_) : consoleImage(console_);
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
    while (SDL_PollEvent(&event) != 0) {
        found = handleEvent(event) || found;
    }
    if (quitRequested_ && quit == QuitHandling::endsProgram) {
        throw ProgramExit{0};
    }
    presentIfDue(presentBudget);
    return found;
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
            if (sink_ == nullptr) {
                if (std::optional<std::string> text = lockKeys_.correctedText(event.text.text)) {
                    for (char byte : pcBytesFromUtf8(*text)) {
                        queueTyped(std::string(1, byte));
                    }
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
            // Exposed, resized, restored: the window needs drawing again.
            dirty_ = true;
            break;
        default:
            break;
    }
    return isInputEvent(event.type);
}

void SdlPlatform::handleKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode scancode = key.keysym.scancode;
    const auto slot = static_cast<std::size_t>(scancode);
    if (slot >= altEnterHeld_.size()) {
        return;
    }
    const bool press = key.type == SDL_KEYDOWN;
    if (scancode == screenshotKey) {
        // F12 belongs to the backend like Alt+Enter: it saves a screenshot,
        // and none of its presses, repeats and releases reach the game.
        if (press && key.repeat == 0) {
            takeScreenshot();
        }
        return;
    }
    if (press && key.repeat == 0) {
        // Whether a key press is Alt+Enter is settled when it goes down and
        // holds until its release, whatever Alt does meanwhile: so the table
        // sees either the whole press of an Enter key or nothing of it, and
        // no Enter stays down in it.
        const bool altEnter = isEnter(scancode) && (key.keysym.mod & KMOD_ALT) != 0;
        altEnterHeld_.set(slot, altEnter);
        if (altEnter) {
            presenter_->toggleFullscreen();
            dirty_ = true;
        } else {
            pressSeen_ = true;
        }
    }
    if (altEnterHeld_.test(slot)) {
        if (!press) {
            altEnterHeld_.reset(slot);
        }
        return;
    }
    if (sink_ != nullptr && scancode == SDL_SCANCODE_PAUSE) {
        if (press && key.repeat == 0) {
            deliverPause();
        }
        return;
    }
    if (sink_ != nullptr) {
        if (press && key.repeat == 0) {
            lockKeys_.received(scancode);
        }
        // Auto-repeat comes as further presses: the table just writes 1 again.
        deliver(scancode, press ? KeyMotion::press : KeyMotion::release);
    } else if (press) {
        queueTypedPress(scancode);
    }
}

void SdlPlatform::deliver(SDL_Scancode scancode, KeyMotion motion) {
    auto key = set1KeyFor(scancode);
    if (!key) {
        return;
    }
    const bool press = motion == KeyMotion::press;
    held_.set(static_cast<std::size_t>(scancode), press);
    if (key->prefixed) {
        sink_(set1::prefix);
    }
    sink_(press ? key->code : set1::released(key->code));
}

void SdlPlatform::deliverPause() {
    const bool ctrlDown = held_.test(SDL_SCANCODE_LCTRL) || held_.test(SDL_SCANCODE_RCTRL);
    for (uint8_t byte : set1::pauseKeyBytes(ctrlDown)) {
        sink_(byte);
    }
}

void SdlPlatform::handleButton(const SDL_ControllerButtonEvent& button) {
    const bool press = button.type == SDL_CONTROLLERBUTTONDOWN;
    const std::optional<SDL_Scancode> key = press ? controllers_.press(button.which, button.button)
                                                  : controllers_.release(button.which, button.button);
    if (!key) {
        return;
    }
    pressSeen_ = pressSeen_ || press;
    // While the key table is off the typed answers come from the keyboard
    // alone: a button types nothing.
    if (sink_ != nullptr) {
        deliver(*key, press ? KeyMotion::press : KeyMotion::release);
    }
}

void SdlPlatform::handleControllerRemoved(SDL_JoystickID controller) {
    // A controller pulled out with a button down sends no release of its own.
    for (SDL_Scancode key : controllers_.remove(controller)) {
        if (sink_ != nullptr) {
            deliver(key, KeyMotion::release);
        }
    }
}

void SdlPlatform::releaseHeldKeys() {
    controllers_.forgetHeld();  // their keys are among the held ones
    if (sink_ == nullptr) {
        return;
    }
    // A key held while the window loses the keyboard would otherwise stay
    // down in the table for good.
    for (std::size_t scancode = 0; scancode < held_.size(); ++scancode) {
        if (held_.test(scancode)) {
            deliver(static_cast<SDL_Scancode>(scancode), KeyMotion::release);
        }
    }
}

void SdlPlatform::queueTyped(std::string key) {
    if (typed_.size() < typedQueueLimit) {
        typed_.push_back(std::move(key));
    }
}

void SdlPlatform::queueTypedPress(SDL_Scancode scancode) {
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    if (std::optional<char> missing = lockKeys_.keypadPress(scancode, numLock)) {
        queueTyped(std::string(1, *missing));
        return;
    }
    switch (typedKindFor(scancode, numLock)) {
        case TypedKind::control:
            queueTyped(std::string(1, static_cast<char>(controlByteFor(scancode))));
            break;
        case TypedKind::extended:
            queueTyped(std::string{'\0', static_cast<char>(set1KeyFor(scancode)->code)});
            break;
        case TypedKind::text:  // arrives as SDL_TEXTINPUT
        case TypedKind::none:
            break;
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
    if (graphics_) {
        presenter_->presentPicture(display_, colours_);
    } else {
        presenter_->presentConsole(console_);
    }
    dirty_ = false;
    lastPresent_ = start;
    // A slowly decaying maximum: one slow presentation is remembered for a
    // while, so waits plan for it.
    const Clock::duration cost = Clock::now() - start;
    presentCost_ = std::max(cost, presentCost_ - presentCost_ / 8);
}

void SdlPlatform::noteIdle(bool foundSomething) {
    if (foundSomething) {
        idlePolls_ = 0;
        return;
    }
    if (idlePolls_ < idlePollLimit) {
        ++idlePolls_;
        return;
    }
    if (blockForEvent(unlimited, QuitHandling::endsProgram)) {
        idlePolls_ = 0;
    }
    // Whatever else came with it, and the presentation if one is due.
    pump(unlimited);
}

bool SdlPlatform::blockForEvent(Clock::duration longest, QuitHandling quit) {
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
