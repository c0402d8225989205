#include "battle/terrain.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_support.hpp"
#include "display/raster.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

using testing::drawForColumn;

class TerrainTest : public testing::BattleTest {
protected:
    std::vector<int16_t> columns() const {
        std::vector<int16_t> xs;
        for (int k = 0; k <= lastPlayer; ++k) xs.push_back(players[k].x);
        return xs;
    }
};

struct PlacementCase {
    const char* what;
    int16_t lastPlayer;
    std::vector<int> draws;      // the columns the draws give, in order
    std::vector<int16_t> placed;  // x of players 0 to lastPlayer afterwards
};

TEST_F(TerrainTest, PlacementRejectsGunsCloserThanTheSpacingAndStartsAgain) {
    const PlacementCase cases[] = {
        {"two players 140 apart", 1, {150, 10}, {150, 10}},
        // 11 is too close to 150; the new pass compares player 0 against the
        // 11 still held by player 1, so 150 fails too, and 200 and 60 remain.
        {"two players 139 apart", 1, {150, 11, 150, 200, 60}, {200, 60}},
        // The first match's records hold 0: a first gun below 140 fails.
        {"first gun near the zero record", 1, {139, 140, 280}, {140, 280}},
        {"four players 47 apart", 3, {100, 147, 194, 241}, {100, 147, 194, 241}},
        {"four players 46 apart", 3, {100, 146, 200, 250, 50, 97}, {200, 250, 50, 97}},
    };
    for (const PlacementCase& c : cases) {
        resetState();
        lastPlayer = c.lastPlayer;
        players[5].x = 77;  // outside the match: untouched
        std::vector<float> draws;
        for (int x : c.draws) draws.push_back(drawForColumn(x));
        scriptDraws(draws);
        placeGuns();
        EXPECT_EQ(columns(), c.placed) << c.what;
        EXPECT_EQ(drawsLeft(), 0u) << c.what;
        for (int k = 0; k <= lastPlayer; ++k) EXPECT_EQ(players[k].alive, 1) << c.what;
        EXPECT_EQ(players[5].x, 77) << c.what;
        EXPECT_EQ(players[5].alive, 0) << c.what;
    }
}

TEST_F(TerrainTest, PlacementColumnsSpanNineTo308) {
    lastPlayer = 1;
    players[1].x = 200;  // far from both
    scriptDraws({0.0f, 0.99999994f});  // the smallest and largest draws
    placeGuns();
    EXPECT_EQ(columns(), (std::vector<int16_t>{9, 308}));
}

// The draws of one column: either no slope change, or a change of
// r1 * 1.5 - r2 * 1.5.
void keepSlope(std::vector<float>& draws) { draws.push_back(0.9f); }
void changeSlope(std::vector<float>& draws, float r1, float r2) {
    draws.insert(draws.end(), {0.5f, r1, r2});
}

// The expected class codes of one column whose surface height is h and whose
// left neighbour's is previous.
std::vector<uint8_t> expectedColumn(int h, int previous) {
    std::vector<uint8_t> column(pageHeight, terrain::sky);
    for (int y = std::max(h, previous); y <= playfieldBottom; ++y) column[y] = terrain::ground;
    for (int y = std::min(h, previous); y <= std::max(h, previous); ++y) column[y] = terrain::surface;
    return column;
}

std::vector<uint8_t> classColumn(int x) {
    std::vector<uint8_t> column;
    for (int y = 0; y < pageHeight; ++y) column.push_back(terrainPage.bytes[y * pageWidth + x]);
    return column;
}

TEST_F(TerrainTest, ScriptedLandscapeIsLevelledUnderTheGunsAndDrawnAsClasses) {
    // Start at 100; flat to column 9; a slope of 0.75 from column 10 climbs
    // one row per column (101 to 110); at column 20 the slope goes back to 0
    // and from column 21 on to -0.75, falling one row per column (109 at 21)
    // until column 81 reaches 49. From there the previous height is below 50,
    // so the slope is divided by 10 in every column and the height stays 49.
    std::vector<float> draws{0.5f};
    std::vector<int> heights;
    int h = 100;
    for (int c = 0; c < pageWidth; ++c) {
        if (c == 10) changeSlope(draws, 0.5f, 0.0f);
        else if (c == 20 || c == 21) changeSlope(draws, 0.0f, 0.5f);
        else keepSlope(draws);
        h = c < 10 ? 100 : c < 20 ? 91 + c : c == 20 ? 110 : std::max(130 - c, 49);
        heights.push_back(h);
    }
    scriptDraws(draws);
    lastPlayer = 1;
    standGun(0, 15, 0);  // strip 10..19: 101..110, mean 105.5, levelled to 105
    standGun(1, 60, 0);  // strip 55..64: 75..66, mean 70.5, levelled to 70
    terrainType = 0;
    backgroundColour = 3, groundColour = 4, surfaceColour = 5;
    useGunImages();
    backPage.bytes.fill(99);

    generateTerrain();

    EXPECT_EQ(drawsLeft(), 0u);
    for (int c = 10; c <= 19; ++c) heights[c] = 105;
    for (int c = 55; c <= 64; ++c) heights[c] = 70;
    EXPECT_EQ(players[0].y, 100);
    EXPECT_EQ(players[1].y, 65);
    for (int c = 0; c < pageWidth; ++c) {
        std::vector<uint8_t> expected = expectedColumn(heights[c], heights[c == 0 ? 0 : c - 1]);
        for (int k = 0; k <= 1; ++k) {
            if (c >= players[k].x - 4 && c <= players[k].x + 4) {
                for (int y = players[k].y + 1; y <= players[k].y + 4; ++y) expected[y] = terrain::gunBox;
            }
        }
        ASSERT_EQ(classColumn(c), expected) << "column " << c;
    }
    // The neighbours of the strips keep their heights: column 9 is 100 and
    // 20 is 110, 54 is 76 and 65 is 65.
    EXPECT_EQ(heights[9], 100);
    EXPECT_EQ(heights[20], 110);
    EXPECT_EQ(heights[54], 76);
    EXPECT_EQ(heights[65], 65);

    // The playfield is painted, the status strip of backPage is not.
    EXPECT_EQ(getPixel(backPage, 0, 0), 3);
    EXPECT_EQ(getPixel(backPage, 0, 100), 5);
    EXPECT_EQ(getPixel(backPage, 0, 189), 4);
    EXPECT_EQ(getPixel(backPage, 15, 101), 60);  // gun 0
    for (int i = 190 * pageWidth; i < pageBytes; ++i) ASSERT_EQ(backPage.bytes[i], 99);
}

TEST_F(TerrainTest, SurfaceRunsJoinNeighboursAndColumnZeroHasOnePixel) {
    // Columns climb one row each from 101 (slope 0.75), so every column but
    // the first has a run of two pixels; the guns stand far to the right.
    std::vector<float> draws{0.5f};
    changeSlope(draws, 0.5f, 0.0f);
    for (int c = 1; c < pageWidth; ++c) keepSlope(draws);
    scriptDraws(draws);
    lastPlayer = 1;
    standGun(0, 300, 0);
    standGun(1, 308, 0);
    useGunImages();
    generateTerrain();
    auto surfacePixels = [](int x) {
        int n = 0;
        for (int y = 0; y < pageHeight; ++y) n += getPixel(terrainPage, x, y) == terrain::surface;
        return n;
    };
    EXPECT_EQ(surfacePixels(0), 1);
    EXPECT_EQ(getPixel(terrainPage, 0, 101), terrain::surface);
    EXPECT_EQ(surfacePixels(1), 2);
    EXPECT_EQ(surfacePixels(50), 2);
}

TEST_F(TerrainTest, HeightsRoundTiesToEven) {
    // 0.125 * 100 + 50 is 62.5, stored as 62.
    std::vector<float> draws{0.125f};
    for (int c = 0; c < pageWidth; ++c) keepSlope(draws);
    scriptDraws(draws);
    lastPlayer = 1;
    standGun(0, 100, 0);
    standGun(1, 200, 0);
    generateTerrain();
    EXPECT_EQ(players[0].y, 57);
    EXPECT_EQ(getPixel(terrainPage, 0, 62), terrain::surface);
    EXPECT_EQ(getPixel(terrainPage, 0, 61), terrain::sky);
}

TEST_F(TerrainTest, RandomMatchesKeepGunsApartOnLevelStrips) {
    useGunImages();
    for (int seed = 0; seed < 40; ++seed) {
        seedRandom(static_cast<float>(seed) * 1000.25f);
        lastPlayer = static_cast<int16_t>(1 + seed % 5);
        placeGuns();
        generateTerrain();
        const double spacing = 140.0 / lastPlayer;
        for (int i = 0; i <= lastPlayer; ++i) {
            const Player& gun = players[i];
            ASSERT_GE(gun.x, 9);
            ASSERT_LE(gun.x, 308);
            for (int j = 0; j < i; ++j) ASSERT_GE(std::abs(gun.x - players[j].x), spacing) << seed;
            // Level: the surface is in row y + 5 in every column of the strip.
            for (int c = gun.x - 5; c <= gun.x + 4; ++c) {
                ASSERT_NE(getPixel(terrainPage, c, gun.y + 5), terrain::sky) << seed << " column " << c;
            }
        }
        for (int x = 0; x < pageWidth; ++x) {
            for (int y = playfieldBottom + 1; y < pageHeight; ++y) ASSERT_EQ(getPixel(terrainPage, x, y), 0);
            ASSERT_EQ(getPixel(terrainPage, x, playfieldBottom), terrain::ground) << seed << " column " << x;
        }
    }
}

}  // namespace
}  // namespace volmark
