#include "battle/flight.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "battle/battle_support.hpp"
#include "battle/terrain.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

using testing::TestImage;

constexpr uint8_t projectile = 14, blast = 200;

class FlightTest : public testing::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        terrainType = 0;
        backgroundColour = 1, groundColour = 2, surfaceColour = 3, projectileColour = projectile;
        useGunImages();
        std::vector<TestImage> frames;
        for (int k = 0; k < 5; ++k) frames.push_back(TestImage::solid(11, 11, static_cast<uint8_t>(blast + k)));
        useBlastFrames(frames);
        lastPlayer = 1;
        standGun(1, 20, 170);  // far away from every shot here
        headless.keepFramePixels(true);
    }

    // Open sky with ground from row 150 down, and the gun of player 0.
    void groundFromRow150(int16_t gunX, int16_t gunY) {
        terrainPage.bytes.fill(terrain::sky);
        fillBox(terrainPage, 0, 150, 319, playfieldBottom, terrain::ground);
        standGun(0, gunX, gunY);
    }

    void aim(int16_t angle, int16_t power) {
        players[0].angle = angle;
        players[0].power = power;
    }

    using Pixels = std::vector<uint8_t>;
    const Pixels& frame(std::size_t i) const { return headless.frames().at(i).pixels; }
    static uint8_t at(const Pixels& pixels, int x, int y) { return pixels[y * pageWidth + x]; }

    // The frames before the first one showing a blast.
    std::size_t flightFrames() const {
        for (std::size_t i = 0; i < headless.frames().size(); ++i) {
            for (uint8_t p : frame(i)) {
                if (p == blast) return i;
            }
        }
        return headless.frames().size();
    }

    // The centre of the blast shown in frame i: its 11 by 11 square starts at
    // (x - 5, y - 5).
    std::pair<int, int> blastCentre(std::size_t i) const {
        const Pixels& pixels = frame(i);
        for (int p = 0; p < pageBytes; ++p) {
            if (pixels[p] == blast) return {p % pageWidth + 5, p / pageWidth + 5};
        }
        return {-1, -1};
    }

    // Where the projectile is drawn in the playfield of frame i, if anywhere.
    std::optional<std::pair<int, int>> projectileIn(std::size_t i) const {
        for (int p = 0; p < playfieldBottom * pageWidth; ++p) {
            if (frame(i)[p] == projectile) return std::pair{p % pageWidth, p / pageWidth};
        }
        return std::nullopt;
    }

    // The column of the status strip marker in frame i (-1 if none).
    int markerIn(std::size_t i) const {
        for (int x = 0; x < pageWidth; ++x) {
            bool marker = true;
            for (int y = 189; y <= 199; ++y) marker = marker && at(frame(i), x, y) == 7;
            if (marker) return x;
        }
        return -1;
    }
};

TEST_F(FlightTest, PowerZeroSinksOntoItsOwnGunAndDestroysIt) {
    groundFromRow150(160, 100);
    aim(90, 0);
    fireShot(0);
    ASSERT_EQ(flightFrames(), 110u);
    EXPECT_EQ(projectileIn(0), (std::pair{160, 99}));
    EXPECT_EQ(markerIn(0), 160);
    EXPECT_EQ(projectileIn(109), (std::pair{160, 100}));
    EXPECT_EQ(blastCentre(110), (std::pair{160, 101}));
    EXPECT_EQ(players[0].alive, 0);
    EXPECT_EQ(players[1].alive, 1);
    // The shot and its gun's chain explosion, ten frames and a last one each.
    EXPECT_EQ(headless.frames().size(), 110u + 2 * 11);
    // The record is not changed by the flight.
    EXPECT_EQ(players[0].angle, 90);
    EXPECT_EQ(players[0].power, 0);
}

TEST_F(FlightTest, StraightUpAtFullPowerPeaksAboveThePageAndComesBackOnItsGun) {
    Player gun;
    gun.x = 160, gun.y = 100, gun.angle = 90, gun.power = 320;
    Flight flight(gun);
    std::vector<double> heights;
    for (int step = 1; step <= 420; ++step) {
        flight.advance();
        heights.push_back(flight.y);
    }
    EXPECT_NEAR(heights[417], -123.8, 0.05);  // after 418 steps
    EXPECT_LT(heights[417], heights[416]);
    EXPECT_LT(heights[417], heights[418]);
    EXPECT_LT(flight.x, 160.0);  // the inexact pi leans the shot left
    EXPECT_GT(flight.x, 159.99999);

    groundFromRow150(160, 100);
    aim(90, 320);
    fireShot(0);
    ASSERT_EQ(flightFrames(), 725u);
    EXPECT_EQ(projectileIn(0), (std::pair{160, 99}));
    EXPECT_EQ(projectileIn(1), (std::pair{159, 98}));
    EXPECT_EQ(markerIn(1), 159);
    // Above the top edge the projectile is not drawn, but the marker moves on.
    EXPECT_EQ(projectileIn(300), std::nullopt);
    EXPECT_EQ(markerIn(300), 159);
    EXPECT_EQ(blastCentre(725), (std::pair{159, 102}));
    EXPECT_EQ(players[0].alive, 0);
}

TEST_F(FlightTest, ProjectileWrapsExactlyOntoTheOppositeEdge) {
    Player gun;
    gun.x = 319, gun.y = 100, gun.angle = 0, gun.power = 320;
    Flight right(gun);
    right.advance();
    EXPECT_EQ(right.x, 0.0);
    gun.x = 0, gun.angle = 180;
    Flight left(gun);
    left.advance();
    EXPECT_EQ(left.x, 319.0);
    // At a speed of exactly 1 the edges themselves are reached: 319 and 0
    // are still on the page, only the step beyond them wraps.
    gun.x = 318, gun.angle = 0, gun.power = 400;
    Flight edgeRight(gun);
    edgeRight.advance();
    EXPECT_EQ(edgeRight.x, 319.0);
    edgeRight.advance();
    EXPECT_EQ(edgeRight.x, 0.0);
    gun.x = 1, gun.angle = 180;
    Flight edgeLeft(gun);
    edgeLeft.advance();
    EXPECT_EQ(edgeLeft.x, 0.0);
    edgeLeft.advance();
    EXPECT_EQ(edgeLeft.x, 319.0);
}

TEST_F(FlightTest, ShotWithoutGroundWrapsAndEndsBelowThePageWithoutExplosion) {
    // No ground at all, as under a hole carved through the bottom row: the
    // shot crosses the right edge, comes back at column 0, and leaves the
    // page at the bottom.
    terrainPage.bytes.fill(terrain::sky);
    standGun(0, 300, 50);
    aim(0, 320);
    Page before = terrainPage;
    headless.setTimeLimit(headless.now() + 200'000);  // a flight that never ends fails here
    fireShot(0);
    std::size_t frames = headless.frames().size();
    ASSERT_EQ(flightFrames(), frames);  // no blast was ever shown
    ASSERT_GT(frames, 300u);
    // Any x past 319 (here 319.2, one step after 318.4) becomes 0, so the
    // marker jumps from column 318 to 0.
    bool wrapped = false;
    for (std::size_t i = 1; i < frames; ++i) wrapped = wrapped || (markerIn(i - 1) == 318 && markerIn(i) == 0);
    EXPECT_TRUE(wrapped);
    auto last = projectileIn(frames - 1);
    EXPECT_EQ(last, std::nullopt);  // the last frame shows it in the strip
    EXPECT_EQ(players[0].alive, 1);
    // Nothing was carved: only the guns' boxes were stamped.
    fillBox(before, 296, 51, 304, 54, terrain::gunBox);
    fillBox(before, 16, 171, 24, 174, terrain::gunBox);
    EXPECT_EQ(terrainPage.bytes, before.bytes);
    // The strip is clear again.
    for (int x = 0; x < pageWidth; ++x) ASSERT_EQ(getPixel(backPage, x, 195), 0);
}

TEST_F(FlightTest, EscapeHeldAtTheStartFliesNothing) {
    groundFromRow150(160, 100);
    aim(45, 200);
    installKeyboard();
    headless.pressAt(0, static_cast<uint8_t>(scan::escape));
    Page picture = backPage, classes = terrainPage;
    fireShot(0);
    EXPECT_TRUE(headless.frames().empty());
    EXPECT_EQ(backPage.bytes, picture.bytes);
    EXPECT_EQ(terrainPage.bytes, classes.bytes);
    EXPECT_EQ(players[0].alive, 1);
}

}  // namespace
}  // namespace volmark
