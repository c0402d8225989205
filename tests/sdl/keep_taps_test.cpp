// Quick taps kept, on the SDL backend with pushed events and the game's own
// key table: a press and its release that come together, in one pump or
// inside one wait, are never seen without the choice and always with it.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/keyboard.hpp"
#include "platform/set1.hpp"
#include "pushed_events.hpp"
#include "sdl_backend.hpp"

namespace volmark {
namespace {

class KeepTapsTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        backend = std::make_unique<SdlBackend>(DisplayOptions{false, ScaleMode::sharp});
        backend->setKeepTaps(GetParam());
        installPlatform(backend.get());
        installKeyboard();
    }
    void TearDown() override {
        removeKeyboard();
        installPlatform(nullptr);
        backend.reset();
    }

    // How many of the next polls read SPACE down, as a game loop reads it.
    int pollsReadingSpaceDown(int polls) {
        int down = 0;
        for (int i = 0; i < polls; ++i) down += keyDown(set1::space);
        return down;
    }

    std::unique_ptr<SdlBackend> backend;
};

TEST_P(KeepTapsTest, APressAndItsReleaseInOnePump) {
    pushed::key(SDL_SCANCODE_SPACE, true);
    pushed::key(SDL_SCANCODE_SPACE, false);
    // Read at the poll that brought the press and the four after it; the
    // fifth since the press lets the release through.
    EXPECT_EQ(pollsReadingSpaceDown(20), GetParam() ? BackendCore::pollsBeforeRelease : 0);
}

TEST_P(KeepTapsTest, APressAndItsReleaseInsideOneWait) {
    pushed::Later press, release;
    press.event.type = SDL_KEYDOWN;
    press.event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    release.event.type = SDL_KEYUP;
    release.event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    press.at(5);
    release.at(15);
    backend->waitMicroseconds(60'000);
    ASSERT_TRUE(release.fired);
    // Waits count no polls: the release waits for the game to look, and
    // comes with the fifth poll since the press.
    EXPECT_EQ(pollsReadingSpaceDown(20), GetParam() ? BackendCore::pollsBeforeRelease - 1 : 0);
}

TEST_P(KeepTapsTest, AHeldKeyIsReleasedAtOnceAndAHeldReleaseGoesBeforeTheNextPress) {
    pushed::key(SDL_SCANCODE_SPACE, true);
    EXPECT_EQ(pollsReadingSpaceDown(8), 8);
    pushed::key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(pollsReadingSpaceDown(1), 0);
    // A second quick tap while the first one's release is still held.
    pushed::key(SDL_SCANCODE_SPACE, true);
    pushed::key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(pollsReadingSpaceDown(2), GetParam() ? 2 : 0);
    std::vector<uint8_t> bytes;
    backend->captureKeys([&](uint8_t byte) {
        bytes.push_back(byte);
        keyHandler(byte);
    });
    // The table went on again: everything held was delivered before it did.
    EXPECT_EQ(pollsReadingSpaceDown(1), 0);
    pushed::key(SDL_SCANCODE_SPACE, true);
    pushed::key(SDL_SCANCODE_SPACE, false);
    pushed::key(SDL_SCANCODE_SPACE, true);
    pollsReadingSpaceDown(1);
    // The held release goes out before the new press, so the table sees two
    // presses; the second is still down.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{57, 185, 57}));
    EXPECT_EQ(pollsReadingSpaceDown(1), 1);
}

TEST_P(KeepTapsTest, FocusLossDeliversTheHeldRelease) {
    pushed::key(SDL_SCANCODE_SPACE, true);
    pushed::key(SDL_SCANCODE_SPACE, false);
    pushed::focusLost();
    EXPECT_EQ(pollsReadingSpaceDown(5), 0);
}

INSTANTIATE_TEST_SUITE_P(Choice, KeepTapsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Kept" : "AsWritten");
                         });

}  // namespace
}  // namespace volmark
