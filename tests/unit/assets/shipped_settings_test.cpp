// The shipped settings files read with the game's own reader give a first
// match that looks right, and the game's own writer gives back the very same
// bytes, so the files are in the canonical form.

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_files.hpp"
#include "shipped_data.hpp"
#include "support/game_fixture.hpp"

namespace volmark::testing {
namespace {

namespace fs = std::filesystem;

class ShippedSettings : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const char* name : {"options.cfg", "delay.cfg"})
            fs::copy_file(shippedDataDir() / name, dataDir() / name);
    }
};

TEST_F(ShippedSettings, StartTiledOnAShippedTileFileWithTheUsualPacing) {
    loadOptions();
    delayFile(0);
    EXPECT_EQ(terrainType, 1);
    EXPECT_TRUE(fs::is_regular_file(shippedDataDir() / tileFile)) << tileFile;
    EXPECT_EQ(delayScale, 10000);
}

TEST_F(ShippedSettings, ColoursStandApartInBothPalettes) {
    loadOptions();
    for (const char* name : {"normal.pal", "bright.pal"}) {
        SCOPED_TRACE(name);
        const PaletteColours p = readPaletteColours(shippedDataDir() / name);
        const Colour ground = p[groundColour & 255], sky = p[backgroundColour & 255];
        const Colour surface = p[surfaceColour & 255], shot = p[projectileColour & 255];
        EXPECT_GE(distance(ground, sky), kAlike) << "ground against sky";
        EXPECT_GE(distance(surface, sky), kAlike) << "surface line against sky";
        EXPECT_GE(distance(surface, ground), kAlike) << "surface line against ground";
        EXPECT_GE(distance(shot, sky), kAlike) << "projectile against sky";
    }
}

TEST_F(ShippedSettings, AreInTheFormTheGameWrites) {
    loadOptions();
    delayFile(0);
    saveOptions();
    delayFile(1);
    for (const char* name : {"options.cfg", "delay.cfg"})
        EXPECT_EQ(readBytes(dataDir() / name), readBytes(shippedDataDir() / name)) << name;
}

}  // namespace
}  // namespace volmark::testing
