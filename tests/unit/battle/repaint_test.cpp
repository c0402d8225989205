#include "battle/repaint.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "battle/battle_support.hpp"
#include "battle/terrain.hpp"
#include "display/raster.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

using testing::bankWords;
using testing::TestImage;

class RepaintTest : public testing::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        backgroundColour = 300;  // low 8 bits: 44
        groundColour = 256 + 7;
        surfaceColour = 9;
        lastPlayer = 1;
        backPage.bytes.fill(250);
    }

    void useTiles(const std::vector<TestImage>& tiles) {
        std::vector<int16_t> words = bankWords(tiles);
        tileBank.assign(words.begin(), words.end());
        tileIndex.clear();
        int position = 1;
        for (const TestImage& tile : tiles) {
            tileIndex.push_back(static_cast<int16_t>(position));
            position += 2 + (tile.width * tile.height + 1) / 2;
        }
    }

    // Fills terrainPage with every class code 0 to 4 and 255, in a pattern
    // that changes from pixel to pixel.
    void scatterClasses() {
        std::mt19937 random(7);
        const uint8_t codes[] = {0, 1, 2, 3, 4, 255, 1, 1, 0, 0};
        for (uint8_t& c : terrainPage.bytes) c = codes[random() % 10];
    }

    // The colour a pixel of class c at (x, y) gets, read straight from the
    // settings and the tiles.
    uint8_t colourOf(int x, int y) const {
        uint8_t c = terrainPage.bytes[y * pageWidth + x];
        if (c == terrain::surface) return static_cast<uint8_t>(surfaceColour);
        if (terrainType != 1) return static_cast<uint8_t>(c == terrain::ground ? groundColour : backgroundColour);
        SpriteImage tile = imageAt(tileBank, tileIndex[c == terrain::ground ? 0 : 1]);
        return spritePixel(tile, static_cast<int16_t>(x & 63), static_cast<int16_t>(y & 63));
    }

    // Every pixel inside the rectangle painted by class, every other one
    // left as it was.
    void expectPainted(int x1, int y1, int x2, int y2, const Page& before) const {
        for (int y = 0; y < pageHeight; ++y) {
            for (int x = 0; x < pageWidth; ++x) {
                bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
                uint8_t expected = inside ? colourOf(x, y) : before.bytes[y * pageWidth + x];
                ASSERT_EQ(backPage.bytes[y * pageWidth + x], expected) << x << "," << y;
            }
        }
    }
};

// Tile pixels that tell their column and row apart.
TestImage groundTile() { return TestImage::of(64, 64, [](int c, int r) { return 1 + c + (r % 3) * 64; }); }
TestImage skyTile() { return TestImage::of(64, 64, [](int c, int r) { return (c * 7 + r * 3) % 256; }); }

TEST_F(RepaintTest, SingleColourPaintsEachClassWithTheLowEightBits) {
    for (int16_t type : {0, 2, -1}) {
        terrainType = type;
        terrainPage.bytes.fill(0);
        putPixel(terrainPage, 10, 10, terrain::ground);
        putPixel(terrainPage, 11, 10, terrain::surface);
        putPixel(terrainPage, 12, 10, 3);
        putPixel(terrainPage, 13, 10, terrain::gunBox);
        repaint(9, 10, 13, 10);
        EXPECT_EQ(getPixel(backPage, 9, 10), 44) << type;
        EXPECT_EQ(getPixel(backPage, 10, 10), 7) << type;
        EXPECT_EQ(getPixel(backPage, 11, 10), 9) << type;
        EXPECT_EQ(getPixel(backPage, 12, 10), 44) << type;
        EXPECT_EQ(getPixel(backPage, 13, 10), 44) << type;
    }
}

TEST_F(RepaintTest, TilesRepeatEverySixtyFourPixelsFromTheTopLeft) {
    terrainType = 1;
    useTiles({groundTile(), skyTile()});
    terrainPage.bytes.fill(0);
    putPixel(terrainPage, 70, 130, terrain::ground);
    putPixel(terrainPage, 71, 130, terrain::surface);
    repaint(0, 0, 319, 199);
    EXPECT_EQ(getPixel(backPage, 70, 130), spritePixel(imageAt(tileBank, 1), 6, 2));
    EXPECT_EQ(getPixel(backPage, 70, 130), 1 + 6 + 2 * 64);
    EXPECT_EQ(getPixel(backPage, 71, 130), 9);
    EXPECT_EQ(getPixel(backPage, 64, 64), spritePixel(imageAt(tileBank, tileIndex[1]), 0, 0));
    EXPECT_EQ(getPixel(backPage, 65, 64), 7);  // sky tile (1, 0)
}

TEST_F(RepaintTest, EveryPixelOfAnyRectangleTakesItsClassColour) {
    // Rectangles of every alignment, partly off the page, and the whole page,
    // in both terrain types. The tiles: full 64 by 64 ones; a small ground
    // tile (with the sky tile's words right behind it) and a small sky tile,
    // which leave 0 where they have no pixel; a ground tile wider and higher
    // than 64, of which only the top-left 64 by 64 pixels count; and a sky
    // tile cut short by the end of its bank.
    const int rectangles[][4] = {{0, 0, 319, 199}, {-5, -3, 40, 20}, {3, 7, 3, 7},  {17, 50, 100, 51},
                                 {300, 180, 400, 260}, {63, 0, 64, 199}, {1, 1, 318, 188}};
    auto wide = TestImage::of(70, 66, [](int c, int r) { return 3 + c + r; });
    auto small = TestImage::of(10, 5, [](int c, int r) { return 100 + c + r; });
    const std::vector<std::pair<TestImage, TestImage>> tileSets{
        {groundTile(), skyTile()}, {small, skyTile()}, {wide, small}, {groundTile(), skyTile()}};
    for (int16_t type : {0, 1}) {
        for (std::size_t set = 0; set < tileSets.size(); ++set) {
            terrainType = type;
            useTiles({tileSets[set].first, tileSets[set].second});
            if (set == 3) tileBank.resize(tileBank.size() - 1000);  // the last 2000 of 4096 pixels gone
            scatterClasses();
            for (const auto& r : rectangles) {
                backPage.bytes.fill(250);
                Page before = backPage;
                repaint(static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]), static_cast<int16_t>(r[2]),
                        static_cast<int16_t>(r[3]));
                SCOPED_TRACE(::testing::Message() << "type " << type << " tiles " << set << " rectangle " << r[0]
                                                  << "," << r[1]);
                expectPainted(r[0], r[1], r[2], r[3], before);
            }
        }
    }
}

TEST_F(RepaintTest, EmptyRectanglesPaintNothingButDrawTheGuns) {
    useGunImages();
    standGun(0, 100, 50);
    for (auto [x1, y1, x2, y2] : std::vector<std::array<int16_t, 4>>{{10, 10, 9, 10}, {10, 10, 10, 9}, {-9, 0, -1, 5}}) {
        backPage.bytes.fill(250);
        terrainPage.bytes.fill(0);
        repaint(x1, y1, x2, y2);
        EXPECT_EQ(getPixel(backPage, 10, 10), 250);
        EXPECT_EQ(getPixel(backPage, 100, 51), 60);
        EXPECT_EQ(getPixel(terrainPage, 100, 51), terrain::gunBox);
    }
}

TEST_F(RepaintTest, LivingGunsAreBoxedAndDrawnOnTopDeadOnesNeither) {
    useGunImages();
    // A gun image with a transparent middle: the box shows as sky there.
    std::vector<int16_t> hollow = bankWords({TestImage::of(9, 4, [](int c, int) { return c == 4 ? 0 : 61; })});
    gunBank.insert(gunBank.end(), hollow.begin(), hollow.end());
    players[1].frame = static_cast<int16_t>(gunBank.size() - hollow.size() + 1);
    lastPlayer = 2;
    standGun(0, 100, 50);
    standGun(1, 200, 60);
    standGun(2, 30, 70);
    players[2].alive = 0;
    terrainPage.bytes.fill(terrain::ground);
    // An explosion carved part of gun 0's box away.
    fillBox(terrainPage, 96, 51, 100, 54, terrain::sky);

    repaint(0, 0, 319, 199);

    auto box = [](int k) {
        std::vector<uint8_t> classes;
        for (int y = players[k].y + 1; y <= players[k].y + 4; ++y)
            for (int x = players[k].x - 4; x <= players[k].x + 4; ++x) classes.push_back(getPixel(terrainPage, x, y));
        return classes;
    };
    EXPECT_EQ(box(0), std::vector<uint8_t>(36, terrain::gunBox));
    EXPECT_EQ(box(1), std::vector<uint8_t>(36, terrain::gunBox));
    EXPECT_EQ(box(2), std::vector<uint8_t>(36, terrain::ground));  // dead: not boxed
    EXPECT_EQ(getPixel(terrainPage, 95, 51), terrain::ground);
    EXPECT_EQ(getPixel(terrainPage, 100, 50), terrain::ground);
    EXPECT_EQ(getPixel(backPage, 96, 51), 60);   // gun 0's top-left pixel
    EXPECT_EQ(getPixel(backPage, 104, 54), 60);  // its bottom-right pixel
    EXPECT_EQ(getPixel(backPage, 105, 54), 7);
    EXPECT_EQ(getPixel(backPage, 199, 62), 61);
    EXPECT_EQ(getPixel(backPage, 30, 72), 7);    // the dead gun is not drawn
    // The boxes are stamped after the rectangle is painted: behind the gun's
    // transparent pixel the ground showed this time, the box's sky the next.
    EXPECT_EQ(getPixel(backPage, 200, 62), 7);
    repaint(200, 62, 200, 62);
    EXPECT_EQ(getPixel(backPage, 200, 62), 44);
}

TEST_F(RepaintTest, TiledTerrainWithOneTileStopsAtTheFirstSkyPixel) {
    terrainType = 1;
    useTiles({groundTile()});
    terrainPage.bytes.fill(terrain::ground);
    putPixel(terrainPage, 50, 50, terrain::gunBox);
    repaint(0, 0, 49, 199);  // ground only: no second tile needed
    EXPECT_EQ(getPixel(backPage, 6, 2), 1 + 6 + 2 * 64);
    expectStop([] { repaint(50, 50, 50, 50); }, message::subscript);
}

}  // namespace
}  // namespace volmark
