// The battlefield reads at a glance with every shipped tile file, with the
// shipped single colours and in both palettes: each gun stands out from the
// skies it stands in and from the ground around it, and the surface line from
// every ground and sky.
//
// A gun's box is painted as sky, so the gun's top and sides meet sky pixels;
// its tracks stand on the surface line, and the hill beside it lies a pixel
// away. What is compared is a set of colours against a backdrop: the share
// of (colour, backdrop pixel) pairs that are alike. A small share still
// allows the odd speck, crack or cloud of a similar colour.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings_files.hpp"
#include "shell/shared/state.hpp"
#include "shipped_data.hpp"
#include "support/game_fixture.hpp"

namespace volmark::testing {
namespace {

namespace fs = std::filesystem;

const char* const kPaletteFiles[] = {"normal.pal", "bright.pal"};

// Colour indices of one backdrop: every pixel of a tile, or one single colour.
struct Backdrop {
    std::string name;
    std::vector<uint8_t> pixels;
};

struct Backdrops {
    std::vector<Backdrop> grounds, skies;
};

// The share, 0 to 1, of pairs of a colour from `colours` and a backdrop
// pixel that lie closer than kAlike.
double alikeShare(const std::vector<uint8_t>& colours, const Backdrop& backdrop, const PaletteColours& palette) {
    long long alike = 0;
    for (uint8_t c : colours)
        for (uint8_t b : backdrop.pixels) alike += distance(palette[c], palette[b]) < kAlike;
    return double(alike) / double(colours.size() * backdrop.pixels.size());
}

// The colours of a gun's outer edge: opaque pixels with a transparent pixel
// (or the image's border) above them or beside them. `sidesOnly` keeps those
// with one beside them.
std::vector<uint8_t> edgeColours(const PictureImage& gun, bool sidesOnly) {
    auto clear = [&](int c, int r) { return c < 0 || c >= gun.width || r < 0 || gun.at(c, r) == 0; };
    std::vector<uint8_t> edge;
    for (int r = 0; r < gun.height; ++r)
        for (int c = 0; c < gun.width; ++c) {
            if (gun.at(c, r) == 0) continue;
            const bool side = clear(c - 1, r) || clear(c + 1, r);
            if (side || (!sidesOnly && clear(c, r - 1))) edge.push_back(gun.at(c, r));
        }
    return edge;
}

class BattlefieldContrast : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fs::copy_file(shippedDataDir() / "options.cfg", dataDir() / "options.cfg");
        loadOptions();
        for (const std::string& name : tileFileNames()) {
            const PictureFile file = readPictureFile(readBytes(shippedDataDir() / name));
            ASSERT_EQ(file.problem, "") << name;
            ASSERT_EQ(file.images.size(), 2u) << name;
            backdrops_.grounds.push_back({name + " ground tile", file.images[0].pixels});
            backdrops_.skies.push_back({name + " sky tile", file.images[1].pixels});
        }
        backdrops_.grounds.push_back({"single-colour ground", {uint8_t(groundColour & 255)}});
        backdrops_.skies.push_back({"single-colour sky", {uint8_t(backgroundColour & 255)}});
    }

    Backdrops backdrops_;
};

TEST_F(BattlefieldContrast, EveryGunStandsOutFromEverySkyAndGround) {
    const PictureFile guns = readPictureFile(readBytes(shippedDataDir() / "1.gfx"));
    ASSERT_EQ(guns.images.size(), 6u);
    // At most a quarter of a gun's edge may blur into what lies around it.
    constexpr double kMostAlike = 0.25;
    for (const char* paletteName : kPaletteFiles) {
        const PaletteColours palette = readPaletteColours(shippedDataDir() / paletteName);
        for (std::size_t k = 0; k < guns.images.size(); ++k) {
            const std::string gun = std::string(paletteName) + ", gun " + std::to_string(k + 1);
            const auto edge = edgeColours(guns.images[k], false);
            const auto sides = edgeColours(guns.images[k], true);
            ASSERT_FALSE(sides.empty()) << gun;
            for (const Backdrop& sky : backdrops_.skies)
                EXPECT_LE(alikeShare(edge, sky, palette), kMostAlike) << gun << " fades into the " << sky.name;
            for (const Backdrop& ground : backdrops_.grounds)
                EXPECT_LE(alikeShare(sides, ground, palette), kMostAlike)
                    << gun << " melts into the hill of the " << ground.name;
        }
    }
}

TEST_F(BattlefieldContrast, SurfaceLineStandsOutFromEveryGroundAndSky) {
    // Drawn one pixel wide over tiles as well as single colours, the line
    // must differ from nearly all of each.
    constexpr double kMostAlike = 0.10;
    const std::vector<uint8_t> surface = {uint8_t(surfaceColour & 255)};
    for (const char* paletteName : kPaletteFiles) {
        const PaletteColours palette = readPaletteColours(shippedDataDir() / paletteName);
        for (const auto* set : {&backdrops_.grounds, &backdrops_.skies})
            for (const Backdrop& backdrop : *set)
                EXPECT_LE(alikeShare(surface, backdrop, palette), kMostAlike)
                    << paletteName << ": surface colour " << surfaceColour << " blurs into the " << backdrop.name;
    }
}

}  // namespace
}  // namespace volmark::testing
