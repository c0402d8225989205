#include "battle/aim_sweep.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "battle/turn_field.hpp"
#include "display/keyboard.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

using namespace testing::turnTime;

TEST(AimCornerTest, CornersAroundTheGun) {
    struct Case {
        int16_t angle;
        int dx, dy;  // the corner relative to the gun's (x, y)
    };
    // At 30, 60 and 120 degrees the exact corner lies within 1e-8 of a half:
    // the game's pi 3.141592654 decides these.
    const Case cases[] = {{0, 20, -6},    {30, 17, -19},   {60, 7, -28},   {90, -5, -31},
                          {120, -18, -28}, {150, -27, -18}, {180, -30, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        for (auto [x, y] : {std::pair<int16_t, int16_t>{160, 100}, {9, 40}, {308, 184}}) {
            AimCorner corner = aimCorner(c.angle, x, y);
            EXPECT_EQ(corner.x, x + c.dx);
            EXPECT_EQ(corner.y, y + c.dy);
        }
    }
}

TEST(AimSweepSequenceTest, EndValuesAreHeldTwiceAtEachReversal) {
    std::vector<int16_t> expected;
    for (int a = 0; a <= 180; a += 2) expected.push_back(static_cast<int16_t>(a));
    for (int a = 180; a >= 0; a -= 2) expected.push_back(static_cast<int16_t>(a));
    for (int a = 0; a <= 180; a += 2) expected.push_back(static_cast<int16_t>(a));
    expected.push_back(180);
    AimSweep sweep;
    std::vector<int16_t> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        seen.push_back(sweep.angle);
        sweep.advance();
    }
    EXPECT_EQ(seen, expected);
}

class AimSweepTest : public testing::TurnFieldTest {
protected:
    void SetUp() override {
        TurnFieldTest::SetUp();
        showTwoGunField();
    }

    // Sweeps from now with SPACE pressed on aim frame `n`.
    std::optional<int16_t> sweepUntilFrame(int n) {
        start = frameCount();
        fireOnFrame(headless.now(), n, 50);
        return sweepAim(players[0]);
    }

    std::size_t start = 0;
};

TEST_F(AimSweepTest, EachFrameShowsTheMarkerAtItsAngleAndLeavesNoTrace) {
    ASSERT_EQ(sweepUntilFrame(95), 172);
    ASSERT_EQ(frameCount() - start, 96u);
    AimSweep sweep;
    for (std::size_t i = start; i < frameCount(); ++i, sweep.advance()) {
        // Nothing but the marker differs from the field.
        AimCorner corner = aimCorner(sweep.angle, players[0].x, players[0].y);
        ASSERT_EQ(aimCornerIn(i), corner) << "frame " << i - start;
        for (int p = 0; p < pageBytes; ++p) {
            int x = p % pageWidth, y = p / pageWidth;
            bool inMarker = x >= corner.x && x < corner.x + 12 && y >= corner.y && y < corner.y + 12;
            ASSERT_EQ(frame(i)[p], inMarker ? testing::aimColour : field.bytes[p]) << x << "," << y;
        }
    }
    // The marker is repainted away in backPage; the screen still shows it.
    EXPECT_EQ(backPage.bytes, field.bytes);
    EXPECT_TRUE(find(headless.screen(), testing::aimColour));
}

TEST_F(AimSweepTest, SpaceOnEitherFrameOfAReversalGivesTheEndAngle) {
    struct Case {
        int frame;
        int16_t angle;
    };
    for (Case c : {Case{90, 180}, Case{91, 180}, Case{92, 178}, Case{181, 0}, Case{182, 0}, Case{183, 2}}) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(sweepUntilFrame(c.frame), c.angle);
        EXPECT_EQ(frameCount() - start, static_cast<std::size_t>(c.frame + 1));
        // Let the tap end before the next sweep.
        while (keyDown(scan::space)) {
        }
    }
}

TEST_F(AimSweepTest, EscEndsTheSweepWithoutAnAngleEvenWithSpaceDown) {
    int64_t t0 = headless.now();
    // ESC and SPACE both down at the polls of frame 3: ESC is looked at first.
    headless.pressAt(t0 + 3 * aimFrame + aimFrame - poll, static_cast<uint8_t>(scan::escape));
    headless.pressAt(t0 + 3 * aimFrame + aimFrame - poll, static_cast<uint8_t>(scan::space));
    start = frameCount();
    EXPECT_EQ(sweepAim(players[0]), std::nullopt);
    EXPECT_EQ(frameCount() - start, 4u);
    EXPECT_EQ(backPage.bytes, field.bytes);
}

}  // namespace
}  // namespace volmark
