// The shipped palettes: the file format, the fixed colours the game relies
// on, text ramps that read on black, the power bar's run from green to red,
// and a bright variant that lifts every colour without changing its hue.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "shipped_data.hpp"

namespace volmark::testing {
namespace {

const char* const kPaletteFiles[] = {"normal.pal", "bright.pal"};

// Each file is 256 records of four bytes, red, green, blue and a zero, so entry 10 starts at byte
// 40. Components stop at 63.
TEST(ShippedPalettes, HoldTwoHundredFiftySixEntriesOfSixBitComponents) {
    for (const char* name : kPaletteFiles) {
        SCOPED_TRACE(name);
        const auto bytes = readBytes(shippedDataDir() / name);
        // A wrong size must end the test here: the loops below read up to byte 1023 without a
        // bounds check.
        ASSERT_EQ(bytes.size(), 1024u);
        for (std::size_t i = 0; i < 256; ++i) {
            for (std::size_t k = 0; k < 3; ++k) EXPECT_LE(bytes[4 * i + k], 63) << "entry " << i;
            EXPECT_EQ(bytes[4 * i + 3], 0) << "entry " << i;
        }
    }
}

TEST(ShippedPalettes, GiveTheFixedColoursTheirMeaning) {
    for (const char* name : kPaletteFiles) {
        SCOPED_TRACE(name);
        const PaletteColours p = readPaletteColours(shippedDataDir() / name);
        // The three weights are all positive, so a luminance of 0 means that red, green and blue
        // are each 0.
        EXPECT_EQ(luminance(p[0]), 0) << "0 is the black of every menu";
        const Colour grey = p[7];
        EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue) << "7 is a grey";
        EXPECT_GT(grey.red, 30) << "7 is a light grey";
        EXPECT_LT(grey.red, 60) << "7 is a light grey";
        // Luminance weights add up to 100, so a grey of level v scores 100 * v. The bound asks for
        // the brightness of grey 60 out of 63.
        EXPECT_GE(luminance(p[15]), 60 * 100) << "15 is bright white";
    }
}

TEST(ShippedPalettes, TextRampsReadOnBlack) {
    // The bases the game draws text with; each uses base to base + 7.
    const int bases[] = {240, 247, 245, 242, 244, 100, 120, 98};
    for (const char* name : kPaletteFiles) {
        const PaletteColours p = readPaletteColours(shippedDataDir() / name);
        // The highest index reached is 247 + 7 = 254, so the mask changes nothing for these bases;
        // it keeps a base above 248 inside the array. The limit of 1000 equals grey 10. Pure blue
        // fails even at full strength, with 11 * 63 = 693.
        for (int base : bases)
            for (int row = 0; row < 8; ++row)
                EXPECT_GE(luminance(p[(base + row) & 255]), 1000)
                    << name << ": row " << row << " of the ramp at " << base << " is too dark to read";
    }
}

TEST(ShippedPalettes, PowerBarRunsFromGreenThroughYellowToRed) {
    for (const char* name : kPaletteFiles) {
        SCOPED_TRACE(name);
        const PaletteColours p = readPaletteColours(shippedDataDir() / name);
        const Colour start = p[243], middle = p[248], end = p[253];
        EXPECT_GT(start.green, 2 * start.red) << "243 is green";
        EXPECT_GE(middle.red, 48) << "248 is yellow";
        EXPECT_GE(middle.green, 48) << "248 is yellow";
        EXPECT_GT(end.red, 3 * end.green) << "253 is red";
        std::set<std::tuple<int, int, int>> distinct;
        for (int i = 243; i <= 253; ++i) {
            distinct.insert({p[i].red, p[i].green, p[i].blue});
            // Green against red never rises along the bar.
            if (i < 253) {
                // Compares green / red of neighbours by cross-multiplying, which avoids dividing
                // by a red of 0. From (10, 50) to (20, 50) the check is 50 * 20 >= 50 * 10, so it
                // passes.
                EXPECT_GE(p[i].green * p[i + 1].red, p[i + 1].green * p[i].red) << "between " << i << " and " << i + 1;
            }
        }
        // Equal neighbours pass the ratio check above, so repeats are caught here: entries 243 to
        // 253 must give 11 different colours.
        EXPECT_EQ(distinct.size(), 11u) << "one colour for each bar length";
    }
}

TEST(ShippedPalettes, BrightLiftsEveryColourAndKeepsItsHue) {
    const PaletteColours normal = readPaletteColours(shippedDataDir() / "normal.pal");
    const PaletteColours bright = readPaletteColours(shippedDataDir() / "bright.pal");
    long long normalSum = 0, brightSum = 0;
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const int n[3] = {normal[i].red, normal[i].green, normal[i].blue};
        const int b[3] = {bright[i].red, bright[i].green, bright[i].blue};
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(b[k], n[k]);
            // Since no component may fall, this adds the other direction: a 0 in normal must not
            // turn into a tint in bright.
            EXPECT_EQ(b[k] == 0, n[k] == 0) << "a missing component stays missing";
            // Reads as an implication: if component k was larger than j, it must not end up
            // smaller. Ties are allowed, so (40, 60, 0) may become (63, 63, 0) when both reach the
            // top.
            for (int j = 0; j < 3; ++j) EXPECT_TRUE(n[k] <= n[j] || b[k] >= b[j]) << "component order is kept";
        }
        normalSum += luminance(normal[i]);
        brightSum += luminance(bright[i]);
    }
    // Single entries may stay equal, as black must, so the lift is asked of the totals: at least
    // 15 percent, in whole numbers.
    EXPECT_GE(brightSum * 100, normalSum * 115) << "bright is visibly brighter overall";
}

}  // namespace
}  // namespace volmark::testing
