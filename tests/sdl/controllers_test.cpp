// Game controller buttons through the real backend: SDL controller events
// with made-up instance ids, pushed into the queue as SDL would deliver
// them, reaching the game's key table as the keyboard's keys do.

#include "platform/sdl/controllers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "display/keyboard.hpp"
#include "sdl_backend.hpp"
#include "pushed_events.hpp"

namespace volmark {
namespace {

constexpr SDL_JoystickID first = 7, second = 9;

std::vector<uint8_t> sent;
void recordByte(uint8_t byte) { sent.push_back(byte); }

class ControllerTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        sent.clear();
        backend = std::make_unique<SdlBackend>(DisplayOptions{false, ScaleMode::sharp});
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
        installPlatform(backend.get());
        installKeyboard();
    }
    void TearDown() override {
        removeKeyboard();
        installPlatform(nullptr);
        backend.reset();
    }

    // The bytes the events pushed so far send to a recording sink.
    std::vector<uint8_t> bytesOf(auto push) {
        backend->captureKeys(&recordByte);
        sent.clear();
        push();
        backend->pollEvents();
        return sent;
    }

    std::unique_ptr<SdlPlatform> backend;
};

struct ButtonCase {
    const char* name;
    uint8_t button;  // an SDL_GameControllerButton, or a number SDL has none for
    std::vector<uint8_t> pressAndRelease;
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class ButtonsAsKeys : public ControllerTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonsAsKeys, SendTheirKeysBytes) {
    const ButtonCase& c = GetParam();
    EXPECT_EQ(bytesOf([&] {
                  pushed::button(first, c.button, true);
                  pushed::button(first, c.button, false);
              }),
              c.pressAndRelease);
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, ButtonsAsKeys,
    testing::Values(ButtonCase{"A_isSpace", SDL_CONTROLLER_BUTTON_A, {57, 185}},
                    ButtonCase{"B_isEscape", SDL_CONTROLLER_BUTTON_B, {1, 129}},
                    ButtonCase{"Back_isEscape", SDL_CONTROLLER_BUTTON_BACK, {1, 129}},
                    ButtonCase{"Start_isEnter", SDL_CONTROLLER_BUTTON_START, {28, 156}},
                    // The cursor keys, prefixed, as the keyboard's arrows send them.
                    ButtonCase{"PadUp_isUp", SDL_CONTROLLER_BUTTON_DPAD_UP, {224, 72, 224, 200}},
                    ButtonCase{"PadDown_isDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN, {224, 80, 224, 208}},
                    ButtonCase{"X_isNothing", SDL_CONTROLLER_BUTTON_X, {}},
                    ButtonCase{"Y_isNothing", SDL_CONTROLLER_BUTTON_Y, {}},
                    ButtonCase{"PadLeft_isNothing", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {}},
                    ButtonCase{"Shoulder_isNothing", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}},
                    ButtonCase{"Guide_isNothing", SDL_CONTROLLER_BUTTON_GUIDE, {}},
                    ButtonCase{"OutOfRange_isNothing", 200, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ButtonsHoldTheirKeysInTheTable) {
    pushed::button(first, SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(keyDown(scan::space), 1);
    pushed::button(first, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(keyDown(scan::up), 1);
    EXPECT_EQ(keyDown(scan::space), 1);
    pushed::button(first, SDL_CONTROLLER_BUTTON_A, false);
    pushed::button(first, SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    EXPECT_EQ(keyDown(scan::space), 0);
    EXPECT_EQ(keyDown(scan::up), 0);
}

TEST_F(ControllerTest, SeveralControllersPlayAtOnce) {
    pushed::button(first, SDL_CONTROLLER_BUTTON_A, true);
    pushed::button(second, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pushed::button(second, SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(keyDown(scan::space), 1);
    EXPECT_EQ(keyDown(scan::down), 1);
    EXPECT_EQ(keyDown(scan::enter), 1);
    pushed::button(second, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    EXPECT_EQ(keyDown(scan::down), 0);
    EXPECT_EQ(keyDown(scan::space), 1);  // the first one still holds A
    pushed::button(first, SDL_CONTROLLER_BUTTON_A, false);
    pushed::button(second, SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(keyDown(scan::space), 0);
    EXPECT_EQ(keyDown(scan::enter), 0);
}

TEST_F(ControllerTest, ARemovedControllerReleasesWhatItHeld) {
    pushed::button(first, SDL_CONTROLLER_BUTTON_A, true);
    pushed::button(first, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pushed::button(first, SDL_CONTROLLER_BUTTON_X, true);  // stands for nothing
    pushed::button(second, SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(keyDown(scan::space), 1);
    EXPECT_EQ(keyDown(scan::up), 1);
    pushed::controllerRemoved(first);
    EXPECT_EQ(keyDown(scan::space), 0);
    EXPECT_EQ(keyDown(scan::up), 0);
    EXPECT_EQ(keyDown(scan::enter), 1);  // the other controller's button stays down

    // B and Back both hold ESC: the removal releases it once; a controller
    // that held nothing releases nothing.
    EXPECT_EQ(bytesOf([] {
                  pushed::button(first, SDL_CONTROLLER_BUTTON_B, true);
                  pushed::button(first, SDL_CONTROLLER_BUTTON_BACK, true);
                  pushed::controllerRemoved(first);
                  pushed::controllerRemoved(first);
                  pushed::controllerRemoved(42);
              }),
              (std::vector<uint8_t>{1, 1, 129}));
}

TEST_F(ControllerTest, FocusLossReleasesHeldButtons) {
    pushed::button(first, SDL_CONTROLLER_BUTTON_A, true);
    pushed::button(second, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(keyDown(scan::space), 1);
    EXPECT_EQ(keyDown(scan::down), 1);
    pushed::focusLost();
    EXPECT_EQ(keyDown(scan::space), 0);
    EXPECT_EQ(keyDown(scan::down), 0);
    // Pulled out afterwards, the controller has nothing left to release.
    EXPECT_EQ(bytesOf([] { pushed::controllerRemoved(first); }), std::vector<uint8_t>{});
}

TEST_F(ControllerTest, ButtonsTypeNothingWhileTheTableIsOff) {
    pushed::button(first, SDL_CONTROLLER_BUTTON_A, true);  // held as the table goes off
    backend->pollEvents();
    removeKeyboard();
    EXPECT_EQ(backend->readTypedKey(), "");  // switches text input on
    for (auto button : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START,
                        SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_DPAD_UP}) {
        pushed::button(first, button, true);
        pushed::button(first, button, false);
    }
    pushed::controllerRemoved(first);
    EXPECT_EQ(backend->readTypedKey(), "");
    pushed::key(SDL_SCANCODE_BACKSPACE, true);  // the keyboard still types
    EXPECT_EQ(backend->readTypedKey(), "\x08");
    EXPECT_EQ(backend->readTypedKey(), "");

    // Back on, the table starts with every key up.
    installKeyboard();
    EXPECT_EQ(keyDown(scan::space), 0);
    EXPECT_EQ(keyDown(scan::enter), 0);
}

TEST_F(ControllerTest, AMappedButtonEndsAKeyWait) {
    removeKeyboard();  // as the fatal stop waits
    pushed::Later other, start;
    other.event = pushed::buttonEvent(first, SDL_CONTROLLER_BUTTON_X, true);
    start.event = pushed::buttonEvent(second, SDL_CONTROLLER_BUTTON_START, true);
    other.at(20);
    start.at(80);
    backend->waitForKeyPress(waitWithoutLimit);
    EXPECT_TRUE(other.fired);
    EXPECT_TRUE(start.fired);  // the wait lasted until the button that plays
}

// SDL's controller support is started after the first picture, which need
// not wait for it, or at the first wait for the player if that comes first.
TEST(ControllerStart, ComesWithTheFirstPicture) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlBackend backend(DisplayOptions{false, ScaleMode::sharp});
    backend.setGraphicsMode();
    backend.pollEvents();  // the cleared screen: nothing to show yet
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    std::array<uint8_t, pictureBytes> page{};
    page.fill(4);
    backend.showPage(page);
    backend.pollEvents();
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

TEST(ControllerStart, ComesWithTheFirstWaitForThePlayer) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlBackend backend(DisplayOptions{false, ScaleMode::sharp});
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    backend.waitForKeyPress(0.01);  // on the empty console, as a stop could
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

}  // namespace
}  // namespace volmark
