// SdlPlatform under SDL's dummy video driver: no display, but a real window,
// renderer, textures and event queue. Events are pushed into SDL's queue as
// the X server would deliver them.

#include "sdl_backend.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "display/keyboard.hpp"
#include "platform/font.hpp"
#include "platform/backend/display_colours.hpp"
#include "platform/sdl/lock_keys.hpp"

namespace volmark {
namespace {

using Picture = std::array<uint8_t, pictureBytes>;

Picture filledPicture(uint8_t colour) {
    Picture picture;
    picture.fill(colour);
    return picture;
}

std::vector<uint8_t> received;
void recordByte(uint8_t byte) { received.push_back(byte); }

enum class KeyEvent { press, repeat, release };

// A key event as the X server delivers it, with the modifiers held then.
void pushKey(SDL_Scancode scancode, KeyEvent what, uint16_t mod) {
    const bool down = what != KeyEvent::release;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = what == KeyEvent::repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pressKey(SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
    pushKey(scancode, KeyEvent::press, mod);
}
void repeatKey(SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
    pushKey(scancode, KeyEvent::repeat, mod);
}
void releaseKey(SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
    pushKey(scancode, KeyEvent::release, mod);
}

void pushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushWindowEvent(uint8_t what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class SdlPlatformTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        received.clear();
        backend = std::make_unique<SdlBackend>();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    }
    void TearDown() override { backend.reset(); }

    // The presented colour at the centre of picture pixel (x, y) of a
    // width-wide image (320 for the picture, 640 for the console).
    uint32_t presentedAt(int x, int y, int width = 320) {
        int outWidth = 0, outHeight = 0;
        std::vector<uint32_t> shown = backend->presenter().readPresented(outWidth, outHeight);
        EXPECT_FALSE(shown.empty());
        if (shown.empty()) return 0xDEADBEEF;
        SDL_Rect r = sdlRect(fourByThreeRect(outWidth, outHeight));
        int sx = r.x + (2 * x + 1) * r.w / (2 * width);
        int sy = r.y + (2 * y + 1) * r.h / 400;
        return shown[static_cast<std::size_t>(sy * outWidth + sx)] & 0xFFFFFF;
    }

    std::unique_ptr<SdlPlatform> backend;
};

TEST_F(SdlPlatformTest, StartsOnAnEmptyTextConsole) {
    EXPECT_FALSE(backend->graphicsMode());
    backend->presentNow();
    EXPECT_EQ(presentedAt(0, 0, 640), 0u);
    EXPECT_EQ(presentedAt(639, 199, 640), 0u);
}

TEST_F(SdlPlatformTest, GraphicsModeClearsThePictureAndSetsTheDefaultColours) {
    Picture page = filledPicture(77);
    backend->showPage(page);
    backend->setPaletteEntry(15, 1, 2, 3);
    backend->setGraphicsMode();
    EXPECT_TRUE(backend->graphicsMode());
    for (int i = 0; i < pictureBytes; ++i) {
        ASSERT_EQ(backend->displayMemory()[i], 0) << i;
    }
    EXPECT_EQ(backend->displayColour(15), 0xFFFFFFu);
    EXPECT_EQ(backend->displayColour(7), 0xAAAAAAu);
    backend->presentNow();
    EXPECT_EQ(presentedAt(160, 100), 0u);
}

TEST_F(SdlPlatformTest, ShownPageIsPresentedThroughThePalette) {
    backend->setGraphicsMode();
    Picture page = filledPicture(0);
    page[0] = 5;                      // top-left corner
    page[199 * 320 + 319] = 6;        // bottom-right corner
    page[100 * 320 + 160] = 7;
    backend->setPaletteEntry(5, 63, 32, 1);
    backend->setPaletteEntry(6, 0, 63, 0);
    backend->setPaletteEntry(7, 10, 20, 30);
    backend->showPage(page);
    page[0] = 9;  // the backend holds its own copy
    EXPECT_EQ(backend->displayMemory()[0], 5);
    backend->presentNow();
    EXPECT_EQ(presentedAt(0, 0), 0xFF8204u);
    EXPECT_EQ(presentedAt(319, 199), 0x00FF00u);
    EXPECT_EQ(presentedAt(160, 100), rgb888(10, 20, 30));
    EXPECT_EQ(presentedAt(161, 100), 0u);

    // A palette change recolours what is shown at the next presentation,
    // without touching the display memory.
    backend->setPaletteEntry(5, 0, 0, 63);
    backend->presentNow();
    EXPECT_EQ(presentedAt(0, 0), 0x0000FFu);
    EXPECT_EQ(backend->displayMemory()[0], 5);
}

TEST_F(SdlPlatformTest, PrintLineWritesTheConsoleAndMirrorsItAsUtf8) {
    // Sharp: each console dot is a block of screen pixels in its own colour
    // (the even mode softens the edges of 1.6-pixel-wide dots).
    backend.reset();
    backend = std::make_unique<SdlBackend>(DisplayOptions{true, ScaleMode::sharp});
    testing::internal::CaptureStdout();
    backend->printLine("Credits: \xDB\xDC\xDF", ConsoleStream::out);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Credits: \xE2\x96\x88\xE2\x96\x84\xE2\x96\x80\n");
    testing::internal::CaptureStderr();
    backend->printLine("File not found", ConsoleStream::err);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "File not found\n");

    EXPECT_EQ(backend->textConsole().cell(0, 0), 'C');
    EXPECT_EQ(backend->textConsole().cell(1, 0), 'F');
    backend->presentNow();
    // Some dot of the 'C' in the first cell shows in light grey.
    const Glyph& c = fontGlyph('C');
    bool sawInk = false;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t want = (c[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 0xAAAAAAu : 0u;
            EXPECT_EQ(presentedAt(x, y, 640), want) << x << "," << y;
            sawInk = sawInk || want != 0;
        }
    }
    EXPECT_TRUE(sawInk);

    backend->clearTextConsole();
    EXPECT_EQ(backend->textConsole().cell(0, 0), ' ');
    EXPECT_EQ(backend->textConsole().cursorRow(), 0);
}

TEST_F(SdlPlatformTest, PrintLineInGraphicsModeWritesOverThePicture) {
    backend->setGraphicsMode();
    Picture page = filledPicture(3);
    backend->showPage(page);
    testing::internal::CaptureStderr();
    backend->printLine("Hi", ConsoleStream::err);
    backend->printLine("Ok", ConsoleStream::err);
    testing::internal::GetCapturedStderr();
    const uint8_t* shown = backend->displayMemory();
    const Glyph& h = fontGlyph('H');
    const Glyph& o = fontGlyph('O');
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t wantH = (h[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 15 : 0;
            uint8_t wantO = (o[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 15 : 0;
            EXPECT_EQ(shown[y * 320 + x], wantH);
            EXPECT_EQ(shown[(8 + y) * 320 + x], wantO);
        }
    }
    EXPECT_EQ(shown[16 * 320], 3);  // below the two lines the picture stays
    EXPECT_EQ(shown[20], 3);        // and beside them
}

TEST_F(SdlPlatformTest, CapturedKeysReachTheSinkAsSet1Bytes) {
    backend->captureKeys(&recordByte);
    pressKey(SDL_SCANCODE_SPACE);
    repeatKey(SDL_SCANCODE_SPACE);  // auto-repeat: pressed again
    releaseKey(SDL_SCANCODE_SPACE);
    pressKey(SDL_SCANCODE_UP);
    releaseKey(SDL_SCANCODE_UP);
    pressKey(SDL_SCANCODE_KP_8);
    releaseKey(SDL_SCANCODE_KP_8);
    pressKey(SDL_SCANCODE_MUTE);  // no PC key: nothing
    backend->pollEvents();
    EXPECT_EQ(received, (std::vector<uint8_t>{57, 57, 185, 224, 72, 224, 200, 72, 200}));
}

// Pause has no code of its own: its press sends a whole sequence, Break's
// with Ctrl down, and neither its release nor its repeat sends anything.
TEST_F(SdlPlatformTest, PauseSendsItsSequenceWhenItGoesDown) {
    backend->captureKeys(&recordByte);
    pressKey(SDL_SCANCODE_PAUSE);
    repeatKey(SDL_SCANCODE_PAUSE);
    releaseKey(SDL_SCANCODE_PAUSE);
    backend->pollEvents();
    EXPECT_EQ(received, (std::vector<uint8_t>{225, 29, 69, 225, 157, 197}));
    received.clear();
    pressKey(SDL_SCANCODE_LCTRL);
    pressKey(SDL_SCANCODE_PAUSE);
    releaseKey(SDL_SCANCODE_PAUSE);
    releaseKey(SDL_SCANCODE_LCTRL);
    pressKey(SDL_SCANCODE_RCTRL);
    pressKey(SDL_SCANCODE_PAUSE);
    backend->pollEvents();
    EXPECT_EQ(received, (std::vector<uint8_t>{29, 224, 70, 224, 198, 157, 224, 29, 224, 70, 224, 198}));
    backend->releaseKeys();
    EXPECT_EQ(backend->readTypedKey(), "");
    pressKey(SDL_SCANCODE_PAUSE);  // types nothing while the table is off
    EXPECT_EQ(backend->readTypedKey(), "");
}

TEST_F(SdlPlatformTest, FocusLossReleasesEveryHeldKey) {
    backend->captureKeys(&recordByte);
    pressKey(SDL_SCANCODE_SPACE);
    pressKey(SDL_SCANCODE_LEFT);
    pressKey(SDL_SCANCODE_A);
    releaseKey(SDL_SCANCODE_A);
    backend->pollEvents();
    received.clear();
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    backend->pollEvents();
    EXPECT_EQ(received, (std::vector<uint8_t>{185, 224, 203}));
    received.clear();
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    backend->pollEvents();
    EXPECT_TRUE(received.empty());
}

TEST_F(SdlPlatformTest, TypedKeysArriveOnlyWhileTheTableIsOff) {
    EXPECT_EQ(backend->readTypedKey(), "");  // switches text input on
    pushText("a\xC3\xA9\xE2\x82\xAC");        // a, é, and a euro sign the PC lacks
    pressKey(SDL_SCANCODE_BACKSPACE);
    pressKey(SDL_SCANCODE_RETURN);
    pressKey(SDL_SCANCODE_ESCAPE);
    pressKey(SDL_SCANCODE_TAB);
    pressKey(SDL_SCANCODE_LEFT);
    pressKey(SDL_SCANCODE_F1);
    pressKey(SDL_SCANCODE_LSHIFT);  // nothing
    releaseKey(SDL_SCANCODE_LEFT);   // releases type nothing
    const std::vector<std::string> expected = {"a",    "\x82", "\x08",           "\x0d",
                                               "\x1b", "\x09", std::string("\0K", 2),
                                               std::string("\0;", 2)};
    for (const std::string& key : expected) {
        EXPECT_EQ(backend->readTypedKey(), key);
    }
    EXPECT_EQ(backend->readTypedKey(), "");
    EXPECT_TRUE(received.empty());
}

TEST_F(SdlPlatformTest, NothingTypedWhileCapturedIsDeliveredAfterwards) {
    EXPECT_EQ(backend->readTypedKey(), "");  // switches text input on
    pushText("x");  // typed before the table went on, never read
    backend->captureKeys(&recordByte);
    EXPECT_EQ(backend->readTypedKey(), "");  // the table is on: no typed input
    pressKey(SDL_SCANCODE_B);
    pushText("b");
    pressKey(SDL_SCANCODE_BACKSPACE);
    backend->releaseKeys();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(backend->readTypedKey(), "");
    }
    pushText("c");
    EXPECT_EQ(backend->readTypedKey(), "c");
}

// SDL's record of the modifiers is set by hand here as SDL keeps it for
// real key events: a lock key's press toggles its lock.
void setRecord(int mod) { SDL_SetModState(static_cast<SDL_Keymod>(mod)); }

TEST_F(SdlPlatformTest, ReleasingKeysUndoesTheGamesLockPressesAndReleasesModifiers) {
    setRecord(KMOD_NUM | KMOD_LSHIFT);
    backend->captureKeys(&recordByte);
    pressKey(SDL_SCANCODE_CAPSLOCK);
    releaseKey(SDL_SCANCODE_CAPSLOCK);
    pressKey(SDL_SCANCODE_NUMLOCKCLEAR);
    repeatKey(SDL_SCANCODE_NUMLOCKCLEAR);  // an auto-repeat toggles nothing
    setRecord(KMOD_CAPS | KMOD_LCTRL | KMOD_RALT);
    backend->pollEvents();
    // Scroll Lock set in another window while the game had no keyboard: no
    // press of it reached the game, so it stays.
    setRecord(KMOD_CAPS | KMOD_SCROLL);
    backend->releaseKeys();
    EXPECT_EQ(SDL_GetModState(), KMOD_NUM | KMOD_SCROLL);
}

// Under the dummy driver no window system lets the backend set its locks
// back: typed input is corrected instead, for as long as the program runs.
TEST_F(SdlPlatformTest, LettersTypeAsIfTheGamesCapsLockPressesHadNotHappened) {
    struct Case {
        const char* what;
        int presses;
        bool leftInQueue;  // still unread when the table goes off
        std::vector<std::string> typed;
    };
    const Case cases[] = {
        {"no press", 0, false, {"a", "B", "\x82"}},
        {"one press", 1, false, {"A", "b", "\x90"}},
        {"one press not yet read", 1, true, {"A", "b", "\x90"}},
        {"two presses", 2, false, {"a", "B", "\x82"}},
    };
    for (const Case& c : cases) {
        backend.reset();
        backend = std::make_unique<SdlBackend>();
        backend->captureKeys(&recordByte);
        for (int i = 0; i < c.presses; ++i) {
            pressKey(SDL_SCANCODE_CAPSLOCK);
            repeatKey(SDL_SCANCODE_CAPSLOCK);
            releaseKey(SDL_SCANCODE_CAPSLOCK);
        }
        if (!c.leftInQueue) backend->pollEvents();
        backend->releaseKeys();
        EXPECT_EQ(backend->readTypedKey(), "") << c.what;
        pushText("aB\xC3\xA9");  // a, B, e acute, as the window system types them
        for (const std::string& key : c.typed) {
            EXPECT_EQ(backend->readTypedKey(), key) << c.what;
        }
    }
}

TEST_F(SdlPlatformTest, LockPressesWhileTheTableIsOffCountAsUsual) {
    backend->captureKeys(&recordByte);
    pressKey(SDL_SCANCODE_CAPSLOCK);
    backend->pollEvents();
    backend->releaseKeys();
    // The player's own press: the window system's Caps Lock goes back on,
    // the player's on too; what it types is still turned round.
    pressKey(SDL_SCANCODE_CAPSLOCK);
    pushText("a");
    EXPECT_EQ(backend->readTypedKey(), "A");
    // One more time on with one press: that undoes the first.
    backend->captureKeys(&recordByte);
    pressKey(SDL_SCANCODE_CAPSLOCK);
    backend->pollEvents();
    backend->releaseKeys();
    EXPECT_EQ(backend->readTypedKey(), "");  // switches text input on
    pushText("a");
    EXPECT_EQ(backend->readTypedKey(), "a");
}

TEST_F(SdlPlatformTest, KeypadKeysTypeAsThePlayersNumLockHasThem) {
    setRecord(KMOD_NUM);
    backend->captureKeys(&recordByte);
    pressKey(SDL_SCANCODE_NUMLOCKCLEAR);
    setRecord(KMOD_NONE);
    backend->pollEvents();
    backend->releaseKeys();
    ASSERT_EQ(SDL_GetModState(), KMOD_NUM);
    // The player's Num Lock is on, the window system's off: it sends no
    // text for keypad 8, the backend types the digit itself.
    EXPECT_EQ(backend->readTypedKey(), "");  // switches text input on
    pressKey(SDL_SCANCODE_KP_8);
    EXPECT_EQ(backend->readTypedKey(), "8");
    EXPECT_EQ(backend->readTypedKey(), "");
    // The player turns Num Lock off (and the window system's on): keypad 8
    // is Up, and the digit the window system sends with it is dropped; the
    // digit of the main block still types.
    pressKey(SDL_SCANCODE_NUMLOCKCLEAR);
    setRecord(KMOD_NONE);
    pressKey(SDL_SCANCODE_KP_8);
    pushText("8");
    pressKey(SDL_SCANCODE_8);
    pushText("8");
    EXPECT_EQ(backend->readTypedKey(), std::string("\0H", 2));
    EXPECT_EQ(backend->readTypedKey(), "8");
    EXPECT_EQ(backend->readTypedKey(), "");
}

TEST_F(SdlPlatformTest, WindowCloseEndsTheProgramWithStatusZero) {
    pushQuit();
    try {
        backend->pollEvents();
        FAIL() << "window close did not end the program";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
}

TEST_F(SdlPlatformTest, WindowCloseEndsAKeyWaitAndTheNextPumpEndsTheProgram) {
    // The caller of the wait (the fatal stop) ends the program with its own
    // status; only a later pump ends it with 0.
    pushQuit();
    backend->waitForKeyPress(waitWithoutLimit);
    EXPECT_THROW(backend->readTypedKey(), ProgramExit);
}

// Pushes the given event from SDL's timer thread.
struct TimedEvent {
    SDL_Event event{};
    std::atomic<bool> fired{false};
};

uint32_t pushLater(uint32_t, void* data) {
    auto* timed = static_cast<TimedEvent*>(data);
    timed->fired = true;
    SDL_PushEvent(&timed->event);
    return 0;
}

TEST_F(SdlPlatformTest, OnlyAPressDuringTheWaitEndsIt) {
    pressKey(SDL_SCANCODE_A);  // pressed before the wait: does not count
    TimedEvent release;
    release.event.type = SDL_KEYUP;
    release.event.key.keysym.scancode = SDL_SCANCODE_A;
    TimedEvent press;
    press.event.type = SDL_KEYDOWN;
    press.event.key.keysym.scancode = SDL_SCANCODE_B;
    SDL_TimerID first = SDL_AddTimer(20, pushLater, &release);
    SDL_TimerID second = SDL_AddTimer(60, pushLater, &press);
    backend->waitForKeyPress(waitWithoutLimit);
    EXPECT_TRUE(release.fired);
    EXPECT_TRUE(press.fired);  // the wait lasted until the press
    SDL_RemoveTimer(first);
    SDL_RemoveTimer(second);
}

TEST_F(SdlPlatformTest, KeysPressedDuringAWaitReachTheTable) {
    backend->captureKeys(&recordByte);
    TimedEvent press;
    press.event.type = SDL_KEYDOWN;
    press.event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_TimerID timer = SDL_AddTimer(5, pushLater, &press);
    backend->waitMicroseconds(200'000);
    SDL_RemoveTimer(timer);
    ASSERT_TRUE(press.fired);
    EXPECT_EQ(received, (std::vector<uint8_t>{1}));
}

// Presentations come at most once per refresh, but the window's black
// opening and a mode switch's cleared screen hold nothing back: the game's
// first picture is shown at the first pump that finds it.
TEST_F(SdlPlatformTest, TheFirstPictureAfterABlankScreenIsShownAtOnce) {
    backend->setGraphicsMode();
    backend->pollEvents();
    backend->showPage(filledPicture(1));
    backend->pollEvents();
    EXPECT_EQ(presentedAt(160, 100), backend->displayColour(1));

    // Once the picture's refresh is over, the cleared console is presented
    // and the credits' first line follows it at once.
    std::this_thread::sleep_for(std::chrono::duration<double>(backend->presenter().refreshSeconds()));
    backend->setTextMode();
    backend->pollEvents();
    testing::internal::CaptureStdout();
    backend->printLine("\xDB", ConsoleStream::out);
    testing::internal::GetCapturedStdout();
    backend->pollEvents();
    EXPECT_EQ(presentedAt(0, 0, 640), 0xAAAAAAu);
}

// The pointer is hidden over the full screen, but only once the first
// picture is there: the first picture need not wait for it.
TEST(Pointer, IsHiddenOverTheFullScreenFromTheFirstPictureOn) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    for (bool fullscreen : {true, false}) {
        SdlBackend backend(DisplayOptions{fullscreen, ScaleMode::even});
        backend.setGraphicsMode();
        backend.pollEvents();
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << fullscreen;
        backend.showPage(filledPicture(1));
        backend.pollEvents();
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), fullscreen ? SDL_DISABLE : SDL_ENABLE) << fullscreen;
        backend.presenter().toggleFullscreen();
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), fullscreen ? SDL_ENABLE : SDL_DISABLE) << fullscreen;
    }
}

TEST(Pointer, IsHiddenAtTheFirstWaitOnAScreenStillBlack) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlBackend backend(DisplayOptions{true, ScaleMode::even});
    backend.setGraphicsMode();
    backend.waitForKeyPress(0.01);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(SdlPlatformTest, APictureAfterAPictureWaitsForTheNextRefresh) {
    using namespace std::chrono;
    backend->setGraphicsMode();
    backend->showPage(filledPicture(1));
    backend->pollEvents();
    const auto shown = steady_clock::now();
    backend->showPage(filledPicture(2));
    backend->pollEvents();
    const bool withinRefresh = steady_clock::now() - shown < duration<double>(backend->presenter().refreshSeconds());
    if (withinRefresh) {
        EXPECT_EQ(presentedAt(160, 100), backend->displayColour(1));
    }
    std::this_thread::sleep_for(duration<double>(backend->presenter().refreshSeconds()));
    backend->pollEvents();
    EXPECT_EQ(presentedAt(160, 100), backend->displayColour(2));
}

TEST_F(SdlPlatformTest, ClockGivesSecondsSinceMidnightInHundredths) {
    double seconds = backend->secondsSinceMidnight();
    EXPECT_GE(seconds, 0.0);
    EXPECT_LT(seconds, 86400.0);
    double hundredths = seconds * 100.0;
    EXPECT_NEAR(hundredths, std::round(hundredths), 1e-6);
}

// Alt+Enter switches full screen and is the backend's own: the game's key
// table (where the options screen reads ENTER as a step) never sees it.
class AltEnterTest : public SdlPlatformTest {
protected:
    void SetUp() override {
        SdlPlatformTest::SetUp();
        installPlatform(backend.get());
        installKeyboard();
    }
    void TearDown() override {
        removeKeyboard();
        SdlPlatformTest::TearDown();
    }
    bool fullscreen() { return backend->presenter().fullscreen(); }
};

TEST_F(AltEnterTest, NeitherEnterKeyWithAltReachesTheTable) {
    for (SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        SCOPED_TRACE(SDL_GetScancodeName(enter));
        const bool wasFullscreen = fullscreen();
        pressKey(SDL_SCANCODE_LALT, KMOD_LALT);
        EXPECT_EQ(keyDown(set1::leftAlt), 1);  // Alt itself is an ordinary key
        pressKey(enter, KMOD_LALT);
        EXPECT_EQ(keyDown(scan::enter), 0);
        EXPECT_NE(fullscreen(), wasFullscreen);
        repeatKey(enter, KMOD_LALT);
        EXPECT_EQ(keyDown(scan::enter), 0);
        EXPECT_NE(fullscreen(), wasFullscreen);  // a repeat switches nothing
        releaseKey(enter, KMOD_LALT);
        releaseKey(SDL_SCANCODE_LALT);
        EXPECT_EQ(keyDown(scan::enter), 0);
        EXPECT_EQ(keyDown(set1::leftAlt), 0);
    }
    pressKey(SDL_SCANCODE_RETURN);  // without Alt, Enter is a key like any other
    EXPECT_EQ(keyDown(scan::enter), 1);
    releaseKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(keyDown(scan::enter), 0);
}

TEST_F(AltEnterTest, EnterPressedWithoutAltIsReleasedWhileAltIsDown) {
    const bool wasFullscreen = fullscreen();
    pressKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(keyDown(scan::enter), 1);
    pressKey(SDL_SCANCODE_RALT, KMOD_RALT);
    repeatKey(SDL_SCANCODE_RETURN, KMOD_RALT);
    EXPECT_EQ(keyDown(scan::enter), 1);
    releaseKey(SDL_SCANCODE_RETURN, KMOD_RALT);
    EXPECT_EQ(keyDown(scan::enter), 0);
    releaseKey(SDL_SCANCODE_RALT);
    EXPECT_EQ(fullscreen(), wasFullscreen);
}

TEST_F(AltEnterTest, AltReleasedFirstLeavesNoEnterDown) {
    pressKey(SDL_SCANCODE_LALT, KMOD_LALT);
    pressKey(SDL_SCANCODE_KP_ENTER, KMOD_LALT);
    releaseKey(SDL_SCANCODE_LALT);
    repeatKey(SDL_SCANCODE_KP_ENTER);  // still held, now without Alt
    EXPECT_EQ(keyDown(scan::enter), 0);
    releaseKey(SDL_SCANCODE_KP_ENTER);
    EXPECT_EQ(keyDown(scan::enter), 0);
    pressKey(SDL_SCANCODE_KP_ENTER);  // the next press is an ordinary one
    EXPECT_EQ(keyDown(scan::enter), 1);
    releaseKey(SDL_SCANCODE_KP_ENTER);
    EXPECT_EQ(keyDown(scan::enter), 0);
}

TEST_F(AltEnterTest, TypesNothingAndEndsNoKeyWait) {
    removeKeyboard();
    EXPECT_EQ(backend->readTypedKey(), "");  // switches text input on
    pressKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    releaseKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    pressKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(backend->readTypedKey(), "\r");
    EXPECT_EQ(backend->readTypedKey(), "");

    TimedEvent altEnter;
    altEnter.event.type = SDL_KEYDOWN;
    altEnter.event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    altEnter.event.key.keysym.mod = KMOD_LALT;
    TimedEvent press;
    press.event.type = SDL_KEYDOWN;
    press.event.key.keysym.scancode = SDL_SCANCODE_B;
    SDL_TimerID first = SDL_AddTimer(20, pushLater, &altEnter);
    SDL_TimerID second = SDL_AddTimer(60, pushLater, &press);
    backend->waitForKeyPress(waitWithoutLimit);
    EXPECT_TRUE(altEnter.fired);
    EXPECT_TRUE(press.fired);  // the wait lasted until the ordinary press
    SDL_RemoveTimer(first);
    SDL_RemoveTimer(second);
}

// Idle polls and key waits block in the event queue: an event pushed from
// elsewhere while they block is handled, as an X server's would be.
TEST_F(SdlPlatformTest, AKeyArrivingWhileAnIdlePollBlocksIsSeen) {
    backend->captureKeys(&recordByte);
    std::thread player([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pressKey(SDL_SCANCODE_SPACE);
    });
    // Far more polls than it takes to start blocking; each blocks 100 ms at
    // most, so the press comes while they block.
    for (int poll = 0; poll < 200 && received.empty(); ++poll) {
        backend->pollEvents();
    }
    player.join();
    EXPECT_EQ(received, std::vector<uint8_t>{0x39});
}

TEST_F(SdlPlatformTest, AKeyArrivingDuringAnEndlessKeyWaitEndsIt) {
    std::thread player([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pressKey(SDL_SCANCODE_X);
    });
    backend->waitForKeyPress(-1);  // would never return without the press
    player.join();
    SUCCEED();
}

TEST(WindowTitle, IsTheOneTheOptionsGive) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    for (const char* title : {"Volmark", "Volmark - replay of session.vmr"}) {
        DisplayOptions options;
        options.title = title;
        SdlBackend backend(options);
        EXPECT_STREQ(SDL_GetWindowTitle(backend.presenter().window()), title);
    }
}

TEST(ScaleModeOption, ReachesThePresenterAndDecidesWhereThePictureGoes) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The dummy display is 1024x768: sharp fills the 4:3 rectangle, integer
    // shows 2x2 pixels (640x400) in the middle with black around.
    for (ScaleMode mode : {ScaleMode::sharp, ScaleMode::integer, ScaleMode::even}) {
        SdlBackend backend(DisplayOptions{true, mode});
        EXPECT_EQ(backend.presenter().scaleMode(), mode);
        backend.setGraphicsMode();
        backend.setPaletteEntry(1, 63, 63, 63);
        backend.showPage(filledPicture(1));
        backend.presentNow();
        int width = 0, height = 0;
        std::vector<uint32_t> shown = backend.presenter().readPresented(width, height);
        ASSERT_EQ(width, 1024);
        ASSERT_EQ(height, 768);
        auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF; };
        const uint32_t corner = mode == ScaleMode::integer ? 0x000000u : 0xFFFFFFu;
        EXPECT_EQ(at(100, 100), corner) << static_cast<int>(mode);
        EXPECT_EQ(at(192, 184), 0xFFFFFFu) << static_cast<int>(mode);
        EXPECT_EQ(at(191, 184), corner) << static_cast<int>(mode);
        EXPECT_EQ(at(831, 583), 0xFFFFFFu) << static_cast<int>(mode);
        EXPECT_EQ(at(832, 584), corner) << static_cast<int>(mode);
    }
}

}  // namespace
}  // namespace volmark
