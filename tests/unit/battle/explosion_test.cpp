#include "battle/explosion.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_support.hpp"
#include "battle/terrain.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

using testing::TestImage;

class ExplosionTest : public testing::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        terrainType = 0;
        backgroundColour = 1, groundColour = 2, surfaceColour = 3;
        useGunImages();
        useSolidFrames();
        terrainPage.bytes.fill(terrain::ground);
        lastPlayer = 5;
        headless.keepFramePixels(true);
    }

    // Frame k is a full 11 by 11 square of colour 200 + k.
    void useSolidFrames() {
        std::vector<TestImage> frames;
        for (int k = 1; k <= 5; ++k) frames.push_back(TestImage::solid(11, 11, static_cast<uint8_t>(200 + k)));
        useBlastFrames(frames);
    }

    // Frame k holds only pixels whose (column + 2 row) mod 5 is k - 1, so
    // every frame carves its own fifth of the square.
    static bool inFrame(int k, int c, int r) { return (c + 2 * r) % 5 == k - 1; }
    void useStripedFrames() {
        std::vector<TestImage> frames;
        for (int k = 1; k <= 5; ++k) {
            frames.push_back(TestImage::of(11, 11, [k](int c, int r) { return inFrame(k, c, r) ? 210 + k : 0; }));
        }
        useBlastFrames(frames);
    }

    uint8_t shown(std::size_t frame, int x, int y) const {
        return headless.frames().at(frame).pixels[y * pageWidth + x];
    }

    // The centre of the blast square in a frame: its top-left corner is the
    // first blast-coloured pixel.
    std::pair<int, int> blastCentre(std::size_t frame) const {
        const auto& pixels = headless.frames().at(frame).pixels;
        for (int p = 0; p < pageBytes; ++p) {
            if (pixels[p] > 200 && pixels[p] <= 205) return {p % pageWidth + 5, p / pageWidth + 5};
        }
        return {-1, -1};
    }
};

TEST_F(ExplosionTest, FramesRunUpToFiveAndBackAndTheSceneIsRestored) {
    explode(100, 100);
    ASSERT_EQ(headless.frames().size(), 11u);
    std::vector<int> order;
    for (std::size_t i = 0; i < 10; ++i) order.push_back(shown(i, 100, 100) - 200);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 5, 4, 3, 2, 1}));
    // Each frame covers (95, 95) to (105, 105).
    EXPECT_EQ(shown(0, 95, 95), 201);
    EXPECT_EQ(shown(0, 105, 105), 201);
    EXPECT_NE(shown(0, 94, 100), 201);
    EXPECT_NE(shown(0, 100, 106), 201);
    // The last frame shows the crater painted as sky, and the ground around.
    EXPECT_EQ(shown(10, 100, 100), 1);
    EXPECT_EQ(shown(10, 95, 105), 1);
    EXPECT_EQ(shown(10, 94, 100), 2);
    EXPECT_EQ(std::vector<uint8_t>(backPage.bytes.begin(), backPage.bytes.end()), headless.frames().back().pixels);
}

TEST_F(ExplosionTest, CraterIsTheUnionOfTheFramesClippedToThePage) {
    useStripedFrames();
    explode(3, 100);
    explode(150, 196);
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) {
            bool carved = false;
            for (auto [cx, cy] : {std::pair{3, 100}, std::pair{150, 196}}) {
                int c = x - (cx - 5), r = y - (cy - 5);
                if (c >= 0 && c < 11 && r >= 0 && r < 11) carved = true;  // the five fifths fill the square
            }
            ASSERT_EQ(getPixel(terrainPage, x, y), carved ? terrain::sky : terrain::ground) << x << "," << y;
        }
    }
}

TEST_F(ExplosionTest, HitBoxReachesSixRightFourLeftSevenDownFourUp) {
    struct Case {
        int16_t x, y;
        bool destroys;
    };
    const Case cases[] = {
        {106, 100, true},  {100, 107, true},  {96, 96, true},    {106, 107, true},
        {95, 100, false},  {107, 100, false}, {100, 95, false},  {100, 108, false},
    };
    for (const Case& c : cases) {
        lastPlayer = 1;
        standGun(0, 100, 100);
        standGun(1, 250, 40);
        explode(c.x, c.y);
        EXPECT_EQ(players[0].alive, c.destroys ? 0 : 1) << c.x << "," << c.y;
        EXPECT_EQ(players[1].alive, 1);
    }
}

TEST_F(ExplosionTest, ChainRunsDepthFirstWithAFullAnimationEach) {
    // Gun 2 is hit; its chain centre (112, 101) reaches gun 0 six columns
    // left, whose centre reaches gun 1 six further; none reaches two at once.
    lastPlayer = 2;
    standGun(0, 106, 100);
    standGun(1, 100, 100);
    standGun(2, 112, 100);
    explode(116, 101);
    ASSERT_EQ(headless.frames().size(), 4u * 11);
    std::vector<std::pair<int, int>> centres;
    for (std::size_t e = 0; e < 4; ++e) centres.push_back(blastCentre(e * 11));
    EXPECT_EQ(centres, (std::vector<std::pair<int, int>>{{116, 101}, {112, 101}, {106, 101}, {100, 101}}));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(players[k].alive, 0);
    // Gun 2 stands through the animation that destroys it, and no gun is
    // left in the picture at the end.
    EXPECT_EQ(shown(10, 112, 103), 62);
    for (uint8_t p : backPage.bytes) ASSERT_TRUE(p < 60 || p > 62);
}

TEST_F(ExplosionTest, GunsInEachOthersReachExplodeOnceEach) {
    lastPlayer = 1;
    standGun(0, 100, 100);
    standGun(1, 104, 100);
    explode(96, 101);  // reaches gun 0 only
    EXPECT_EQ(headless.frames().size(), 3u * 11);
    EXPECT_EQ(blastCentre(11), (std::pair{100, 101}));
    EXPECT_EQ(blastCentre(22), (std::pair{104, 101}));
    EXPECT_EQ(players[0].alive, 0);
    EXPECT_EQ(players[1].alive, 0);
}

TEST_F(ExplosionTest, EscapePartWayLeavesAPartCraterAndDestroysNothing) {
    useStripedFrames();
    lastPlayer = 1;
    standGun(0, 100, 100);
    standGun(1, 250, 40);
    installKeyboard();
    headless.pressAt(250, static_cast<uint8_t>(scan::escape));  // during the first frames
    explode(100, 101);
    std::size_t shownFrames = headless.frames().size();
    ASSERT_GE(shownFrames, 1u);
    ASSERT_LT(shownFrames, 5u);
    EXPECT_EQ(players[0].alive, 1);
    // Only the frames shown were carved; the gun's box was renewed on top.
    for (int r = 0; r < 11; ++r) {
        for (int c = 0; c < 11; ++c) {
            int x = 95 + c, y = 96 + r;
            bool box = x >= 96 && x <= 104 && y >= 101 && y <= 104;
            bool carved = false;
            for (int k = 1; k <= static_cast<int>(shownFrames); ++k) carved = carved || inFrame(k, c, r);
            uint8_t expected = box ? terrain::gunBox : carved ? terrain::sky : terrain::ground;
            ASSERT_EQ(getPixel(terrainPage, x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(ExplosionTest, EscapeAfterTheLastFrameStopsTheDestruction) {
    lastPlayer = 1;
    standGun(0, 100, 100);
    standGun(1, 250, 40);
    installKeyboard();
    // A first explosion far from the guns gives the timing of one; the
    // headless clock makes the second one take exactly the same course.
    int64_t start = headless.now();
    explode(200, 150);
    ASSERT_EQ(headless.frames().size(), 11u);
    int64_t tenthFrame = headless.frames()[9].at - start;
    // ESC goes down after the tenth frame's test, while that frame is shown.
    headless.pressAt(headless.now() + tenthFrame + 1, static_cast<uint8_t>(scan::escape));
    explode(100, 101);
    EXPECT_EQ(headless.frames().size(), 22u);  // the whole animation
    EXPECT_EQ(players[0].alive, 1);            // but no gun test
}

}  // namespace
}  // namespace volmark
