// The battlefield of a match built from the data files the game ships:
// placement, settings, banks, landscape and one shot, as a match runs them.

#include <gtest/gtest.h>

#include <filesystem>

#include "battle/flight.hpp"
#include "battle/sprite_banks.hpp"
#include "battle/terrain.hpp"
#include "display/raster.hpp"
#include "settings/settings_files.hpp"
#include "shell/shared/random.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

class ShippedBattlefieldTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const auto& file : std::filesystem::directory_iterator(VOLMARK_SOURCE_DIR "/data")) {
            std::filesystem::copy_file(file.path(), dataDir() / file.path().filename());
        }
        delayScale = 10000;
        seedRandom(12345.67f);
    }

    // The battlefield of a match of the given size, as the match builds it.
    void buildBattlefield(int16_t players) {
        lastPlayer = static_cast<int16_t>(players - 1);
        placeGuns();
        loadOptions();
        loadBanks();
        generateTerrain();
        copyToScreen(backPage);
    }

    static int count(const Page& page, uint8_t value) {
        return static_cast<int>(std::count(page.bytes.begin(), page.bytes.end(), value));
    }
};

TEST_F(ShippedBattlefieldTest, EveryTerrainStyleBuildsAFieldWithSixStandingGuns) {
    for (int16_t style : {0, 1}) {
        SCOPED_TRACE(style);
        buildBattlefield(6);
        terrainType = style;
        generateTerrain();
        for (int k = 0; k < 6; ++k) {
            const Player& gun = players[static_cast<std::size_t>(k)];
            EXPECT_EQ(gun.alive, 1);
            // Each gun stands on its levelled strip, its box marked as a gun.
            for (int16_t x = static_cast<int16_t>(gun.x - 4); x <= gun.x + 4; ++x) {
                EXPECT_EQ(getPixel(terrainPage, x, static_cast<int16_t>(gun.y + 1)), 4);
                EXPECT_EQ(getPixel(terrainPage, x, static_cast<int16_t>(gun.y + 5)), 2);
            }
        }
        // Ground and surface fill the playfield's lower part, never the strip.
        EXPECT_GT(count(terrainPage, 1), 320 * 20);
        for (int16_t x = 0; x < 320; ++x) {
            EXPECT_EQ(getPixel(terrainPage, x, 190), 0);
        }
    }
}

TEST_F(ShippedBattlefieldTest, AShotLandsCarvesACraterAndPacesItsSteps) {
    buildBattlefield(2);
    Page before = terrainPage;
    players[0].angle = 60;
    players[0].power = 180;
    int64_t start = headless.waitedMicroseconds();
    std::size_t framesBefore = headless.frames().size();
    fireShot(0);
    // Every flight step waits pause(2) and shows one frame; the explosion adds
    // ten frames of pause(30) and one last frame, more when a gun blew up.
    std::size_t frames = headless.frames().size() - framesBefore;
    ASSERT_GT(frames, 11u);
    int explosions = 2 - (players[0].alive + players[1].alive) + 1;
    int64_t steps = static_cast<int64_t>(frames) - 11 * explosions;
    EXPECT_EQ(headless.waitedMicroseconds() - start, (steps * 21 + explosions * 10 * 301) * 100);
    // The crater: solid pixels that became sky, and never a living gun's box.
    int carved = 0;
    for (int i = 0; i < pageBytes; ++i) {
        if (before.bytes[static_cast<std::size_t>(i)] != 0 && terrainPage.bytes[static_cast<std::size_t>(i)] == 0) {
            ++carved;
        }
    }
    EXPECT_GT(carved, 20);
    for (const Player& gun : {players[0], players[1]}) {
        if (gun.alive == 1) {
            EXPECT_EQ(getPixel(terrainPage, gun.x, static_cast<int16_t>(gun.y + 2)), 4);
        }
    }
}

}  // namespace
}  // namespace volmark
