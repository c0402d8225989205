#include "battle/turn_loop.hpp"

#include <gtest/gtest.h>

#include "battle/turn_field.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/state.hpp"
#include "support/screen_text.hpp"

namespace volmark {
namespace {

using namespace testing::turnTime;
using testing::markerColour1;
using testing::regionIs;
using testing::TextAt;
using testing::textMismatch;

// What the result screen's two outcomes show first.
const TextAt drawLine{52, 85, "DRAW", 100, 3, 3};
const TextAt winnerLine{10, 65, "The winner is..", 247, 2, 1};

// A power-0 shot falls straight onto its own gun; the explosion ends this
// long after the SPACE press that fired it, with the gun's own chain
// explosion starting right then: flight of 110 steps and one blast.
constexpr int64_t chainBlastStarts = 65'240;

class TurnLoopTest : public testing::TurnFieldTest {
protected:
    void SetUp() override {
        TurnFieldTest::SetUp();
        placeTwoGuns();
        for (Player& player : players) player.angle = 77, player.power = 77;
    }

    // Starts the turns at now; SPACE, pressed while the first banner frame is
    // shown, is held 50 ms. Returns the time the sweep starts.
    int64_t skipBanner() {
        int64_t t0 = headless.now();
        int64_t press = t0 + firstBannerFrame + 1'000;
        return leaveBanner(press, press + 50'000);
    }

    void run(int16_t start) {
        showField();
        first = frameCount();
        turnLoop(start);
    }

    void pressEscape(int64_t at) { headless.pressAt(at, static_cast<uint8_t>(scan::escape)); }

    bool showsResult() const {
        for (std::size_t i = first; i < frameCount(); ++i) {
            if (textMismatch(frame(i), winnerLine).empty() || textMismatch(frame(i), drawLine).empty()) return true;
        }
        return false;
    }

    bool anyBarFrom(std::size_t i) const {
        for (; i < frameCount(); ++i) {
            if (powerBarIn(i).first != 0) return true;
        }
        return false;
    }

    // Frames from `i` on with a turn marker above gun k.
    std::size_t markerFramesFrom(std::size_t i, int k) const {
        const Player& gun = players[static_cast<std::size_t>(k)];
        std::size_t count = 0;
        for (; i < frameCount(); ++i) {
            int c = at(frame(i), gun.x - 7, gun.y - 16);
            if (c >= markerColour1 && c < markerColour1 + 4) ++count;
        }
        return count;
    }

    std::size_t first = 0;
};

TEST_F(TurnLoopTest, ShortTapFiresAtPowerZeroAndTheOtherGunWins) {
    int64_t sweep = skipBanner();
    int64_t fired = fireOnFrame(sweep, 45, 1);  // angle 90
    headless.tapAt(fired + 2'000'000, static_cast<uint8_t>(scan::space));
    run(0);

    EXPECT_EQ(players[0].angle, 90);
    EXPECT_EQ(players[0].power, 0);
    EXPECT_EQ(players[1].angle, 77);
    EXPECT_EQ(players[0].alive, 0);
    EXPECT_EQ(players[1].alive, 1);
    EXPECT_EQ(currentPlayer, 0);
    // Banner frames, then the 46 aim frames from the end of the pause, then
    // the shot without any power bar.
    std::vector<std::size_t> aims = aimFrames(first);
    ASSERT_EQ(aims.size(), 46u);
    EXPECT_EQ(headless.frames()[aims[0]].at, sweep);
    EXPECT_EQ(sweepMismatch(aims[0], 46, 0), "");
    EXPECT_EQ(aims[0], first + 1);  // the press ended the banner after one frame
    EXPECT_FALSE(anyBarFrom(first));
    EXPECT_EQ(blastFramesFrom(aims.back()), 20u);  // the shot and the gun's chain
    // The result: the staged winner, its name last.
    ASSERT_TRUE(showsResult());
    EXPECT_EQ(textMismatch(headless.screen(), winnerLine), "");
    EXPECT_EQ(textMismatch(headless.screen(), {10, 85, "Bob", 120, 3, 3}), "");
}

TEST_F(TurnLoopTest, ShotThatDestroysBothGunsIsADraw) {
    placeGun(1, 104, "Bob");  // inside the blast of gun 0
    int64_t fired = fireOnFrame(skipBanner(), 0, 1);
    headless.tapAt(fired + 2'000'000, static_cast<uint8_t>(scan::space));
    run(0);
    EXPECT_EQ(players[0].alive + players[1].alive, 0);
    EXPECT_EQ(players[0].angle, 0);
    EXPECT_EQ(players[0].power, 0);
    ASSERT_TRUE(showsResult());
    EXPECT_EQ(textMismatch(headless.screen(), drawLine), "");
}

TEST_F(TurnLoopTest, SpaceHeldFromTheBannerIsReleasedBeforeTheSweepStarts) {
    int64_t press = headless.now() + firstBannerFrame + 2 * bannerFrame + 500;
    int64_t release = press + 300'000;
    int64_t sweep = leaveBanner(press, release);
    int64_t fired = fireOnFrame(sweep, 10, 1);
    headless.tapAt(fired + 2'000'000, static_cast<uint8_t>(scan::space));
    run(0);
    // Three banner frames; then nothing until the pause of 1000 after the
    // release has passed, when the sweep starts at angle 0.
    std::vector<std::size_t> aims = aimFrames(first);
    ASSERT_EQ(aims.size(), 11u);
    EXPECT_EQ(aims[0], first + 3);
    EXPECT_EQ(headless.frames()[aims[0]].at, release + beforeSweep);
    EXPECT_EQ(sweepMismatch(aims[0], 11, 0), "");
    EXPECT_EQ(players[0].angle, 20);
    // The strip was cleared after the banner: the sweep frames show no text.
    EXPECT_TRUE(regionIs(frame(aims[0]), 0, 190, 319, 199, 0));
}

TEST_F(TurnLoopTest, HoldingSpaceFiresAtFullPowerWhileItIsStillDown) {
    int64_t sweep = skipBanner();
    int64_t fired = fireOnFrame(sweep, 0, 400'000);
    // ESC comes with the release: the next turn's banner returned at once on
    // the held SPACE, so ESC is seen right after the wait for SPACE up.
    pressEscape(fired + 400'000);
    run(0);
    EXPECT_EQ(players[0].angle, 0);
    EXPECT_EQ(players[0].power, 320);
    std::size_t lastAim = aimFrames(first).back();
    // 320 bar frames, the last one full width in colour 253.
    ASSERT_EQ(powerBarIn(lastAim + 320), (std::pair{320, 253}));
    EXPECT_EQ(powerBarIn(lastAim + 1).first, 2);
    // The flight starts while SPACE is still held, and hits only ground.
    EXPECT_LT(headless.frames()[lastAim + 321].at, fired + 400'000);
    EXPECT_EQ(powerBarIn(lastAim + 321).first, 0);
    EXPECT_EQ(players[0].alive + players[1].alive, 2);
    // The turn passed to player 1, whose banner was never shown.
    EXPECT_EQ(currentPlayer, 1);
    EXPECT_EQ(markerFramesFrom(lastAim, 1), 0u);
    EXPECT_EQ(players[1].power, 77);
}

TEST_F(TurnLoopTest, EscAtTheStartEndsBeforeAnyBanner) {
    fillBox(backPage, 0, 189, 319, 199, 77);
    pressEscape(headless.now());
    int64_t waited = headless.waitedMicroseconds();
    turnLoop(0);
    EXPECT_EQ(frameCount(), 0u);
    EXPECT_EQ(headless.waitedMicroseconds(), waited);
    EXPECT_EQ(getPixel(backPage, 5, 195), 77);  // no banner drawn
}

TEST_F(TurnLoopTest, EscDuringTheBannerIsSeenBeforeThePause) {
    fillBox(backPage, 0, 189, 319, 199, 77);
    pressEscape(headless.now() + firstBannerFrame + 1'000);
    int64_t waited = headless.waitedMicroseconds();
    run(0);
    EXPECT_EQ(frameCount() - first, 1u);
    // Only the banner's pauses: the pause of 1000 never began.
    EXPECT_EQ(headless.waitedMicroseconds() - waited, 2 * 10'100);
    // The strip was cleared after the banner.
    std::vector<uint8_t> left(backPage.bytes.begin(), backPage.bytes.end());
    EXPECT_TRUE(regionIs(left, 0, 189, 319, 199, 0));
}

TEST_F(TurnLoopTest, EscDuringTheSweepEndsWithoutAShot) {
    int64_t sweep = skipBanner();
    pressEscape(sweep + 5 * aimFrame + aimFrame - poll);  // at the ESC poll of frame 5
    run(0);
    EXPECT_EQ(aimFrames(first).size(), 6u);
    EXPECT_EQ(aimFrames(first).back(), frameCount() - 1);  // nothing after it
    EXPECT_EQ(players[0].angle, 77);
    EXPECT_EQ(players[0].power, 77);
}

TEST_F(TurnLoopTest, EscRightAfterAShotEndsTheMatchBeforeTheNextTurn) {
    lastPlayer = 2;
    placeGun(2, 180, "Cy");
    int64_t fired = fireOnFrame(skipBanner(), 3, 1);
    // Down during the gun's chain explosion, which it cuts short.
    pressEscape(fired + chainBlastStarts + 5'000);
    run(0);
    EXPECT_EQ(players[0].alive, 0);
    std::size_t blasts = blastFramesFrom(first);
    EXPECT_GT(blasts, 10u);
    EXPECT_LT(blasts, 20u);
    EXPECT_EQ(currentPlayer, 1);  // passed, but never begun
    EXPECT_EQ(markerFramesFrom(aimFrames(first).back(), 1), 0u);
}

TEST_F(TurnLoopTest, EscHeldThroughADecidingShotShowsNoResult) {
    int64_t fired = fireOnFrame(skipBanner(), 3, 1);
    pressEscape(fired + chainBlastStarts + 5'000);
    run(0);
    EXPECT_EQ(players[0].alive, 0);
    EXPECT_EQ(players[1].alive, 1);
    EXPECT_LT(blastFramesFrom(first), 20u);
    EXPECT_FALSE(showsResult());
}

TEST_F(TurnLoopTest, TurnPassesToTheNextLivingIndexWrappingRound) {
    lastPlayer = 3;
    placeGun(0, 30, "Dead");
    players[0].alive = 0;
    placeGun(1, 110, "Cy");
    placeGun(2, 190, "Di");
    placeGun(3, 270, "Ed");
    int64_t fired = fireOnFrame(skipBanner(), 0, 1);  // player 3 destroys itself
    pressEscape(fired + 200'000);                      // in the next banner
    run(3);
    EXPECT_EQ(players[3].alive, 0);
    EXPECT_EQ(currentPlayer, 1);
    std::size_t afterShot = aimFrames(first).back();
    EXPECT_GT(markerFramesFrom(afterShot, 1), 0u);
    EXPECT_EQ(markerFramesFrom(afterShot, 0) + markerFramesFrom(afterShot, 2), 0u);
    EXPECT_EQ(textMismatch(headless.screen(), {10, 190, "Cy", 247}), "");
    EXPECT_EQ(textMismatch(headless.screen(), {26, 190, "'s turn, press SPACE", 247}), "");
}

TEST_F(TurnLoopTest, AStartOutsideThePlayersStops) {
    expectStop([] { turnLoop(2); }, "Subscript out of range");
    expectStop([] { turnLoop(-1); }, "Subscript out of range");
}

}  // namespace
}  // namespace volmark
