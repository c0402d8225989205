/*
 * Pins fixed entries of the default palette, checks the rest for range and distinctness, then
 * makes sure a headless platform takes up that same palette when it enters graphics mode.
 */
#include "platform/backend/default_colours.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "platform/headless/headless_platform.hpp"

namespace volmark {
namespace {

TEST(DefaultColours, TheTextColoursAGreyRampAndDistinctHues) {
    const Palette& palette = defaultPalette();
    auto at = [&](int i) { return palette[static_cast<std::size_t>(i)]; };
    EXPECT_EQ(at(0), (Rgb6{0, 0, 0}));
    EXPECT_EQ(at(1), (Rgb6{0, 0, 42}));   // blue
    EXPECT_EQ(at(6), (Rgb6{42, 21, 0}));  // brown
    EXPECT_EQ(at(7), (Rgb6{42, 42, 42}));  // light grey
    EXPECT_EQ(at(15), (Rgb6{63, 63, 63}));  // bright white
    EXPECT_EQ(at(16), (Rgb6{0, 0, 0}));
    EXPECT_EQ(at(31), (Rgb6{63, 63, 63}));
    for (int i = 17; i < 32; ++i) {
        EXPECT_GT(at(i).red, at(i - 1).red) << i;
        EXPECT_TRUE(at(i).red == at(i).green && at(i).green == at(i).blue) << i;
    }
    // The set drops duplicates, so its size is 256 - 32 = 224 only if no two of these entries are
    // alike. The greys stay out, as entries 0 and 16 are both black.
    std::set<std::tuple<int, int, int>> hues;
    for (int i = 32; i < paletteEntries; ++i) {
        const Rgb6 c = at(i);
        EXPECT_LE(std::max({c.red, c.green, c.blue}), 63) << i;
        hues.insert({c.red, c.green, c.blue});
    }
    EXPECT_EQ(hues.size(), 224u);  // every entry a colour of its own
}

TEST(DefaultColours, TheHeadlessGraphicsModeSwitchPutsThemInPlace) {
    HeadlessPlatform headless;
    // Entry 7 is 42, 42, 42 by default, so this change makes the comparison fail unless the mode
    // switch really restores it.
    headless.setPaletteEntry(7, 1, 2, 3);
    headless.setGraphicsMode();
    EXPECT_EQ(headless.palette(), defaultPalette());
}

}  // namespace
}  // namespace volmark
