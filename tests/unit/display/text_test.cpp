/*
 * Checks plain and enlarged text by comparing the pixels on a page with the dots of the font's
 * glyphs. Characters are 8 by 8 cells whose font rows take successive colours from the given base,
 * and dots that are not set leave the page as it was. Plain text starts one column right of x;
 * enlarged text also starts one enlarged row below y. Counting the set pixels as well shows that
 * nothing was drawn outside the expected cells.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/raster.hpp"
#include "display/text.hpp"
#include "platform/font.hpp"

namespace volmark {
namespace {

// The pixels a character should set: the glyph's dots in the 8x8 cell whose
// top-left corner is (left, top), row r in colour base + r.
void expectGlyph(const Page& page, uint8_t code, int left, int top, int base) {
    const Glyph& glyph = fontGlyph(code);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // The highest bit of a row byte is its leftmost dot.
            bool dot = glyph[static_cast<std::size_t>(r)] & (0x80 >> c);
            int16_t x = static_cast<int16_t>(left + c), y = static_cast<int16_t>(top + r);
            // Pixels without a dot must read 0, so this helper needs a page that was blank before
            // the text was drawn.
            ASSERT_EQ(getPixel(page, x, y), dot ? static_cast<uint8_t>(base + r) : 0)
                << "code " << int(code) << " at " << x << "," << y;
        }
    }
}

int countSet(const Page& page) {
    return static_cast<int>(std::count_if(page.bytes.begin(), page.bytes.end(), [](uint8_t b) { return b != 0; }));
}

int dots(std::string_view text) {
    int total = 0;
    for (unsigned char code : text) {
        for (uint8_t row : fontGlyph(code)) {
            total += __builtin_popcount(row);
        }
    }
    return total;
}

TEST(Text, CharactersFollowEightColumnsApartFromOneRightOfX) {
    Page page;
    drawText(page, 10, 190, "AB", 100);
    expectGlyph(page, 'A', 11, 190, 100);
    expectGlyph(page, 'B', 19, 190, 100);
    // The colours run from 100 to 107, so no dot is drawn as 0 and missed by the count.
    EXPECT_EQ(countSet(page), dots("AB"));
}

TEST(Text, TheColourRampWrapsPastTwoFiftyFive) {
    Page page;
    // Row 5 reaches 255, so row 6 wraps to 0 and row 7 to 1.
    drawText(page, 0, 0, "\xDB", 250);  // full block: every row has 8 dots
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(getPixel(page, 1, static_cast<int16_t>(r)), static_cast<uint8_t>(250 + r));
    }
    EXPECT_EQ(getPixel(page, 1, 6), 0);
    EXPECT_EQ(getPixel(page, 1, 7), 1);
}

TEST(Text, TextIsTransparentAndClippedAtThePageEdges) {
    Page page;
    clearPage(page, 9);
    drawText(page, 300, 195, "\xDB\xDB\xDB", 20);
    // First block spans columns 301-308, second 309-316, third 317-324.
    EXPECT_EQ(getPixel(page, 301, 195), 20);
    // Row 199 is the fifth row of the text, hence 20 + 4 = 24. Column 319 is the last one visible
    // of the third block.
    EXPECT_EQ(getPixel(page, 319, 199), 24);
    EXPECT_EQ(getPixel(page, 300, 195), 9);
    drawText(page, -4, -3, "\xDB", 30);
    // The cell starts at column -4 + 1 = -3 and row -3, so page row 0 shows font row 3 in colour
    // 30 + 3. The ramp is counted from the cell's top, not from the first visible row.
    EXPECT_EQ(getPixel(page, 0, 0), 33);
    EXPECT_EQ(getPixel(page, 4, 4), 37);
    EXPECT_EQ(getPixel(page, 5, 0), 9);
}

TEST(Text, EmptyTextDrawsNothing) {
    Page page;
    drawText(page, 10, 10, "", 5);
    drawBigText(page, 10, 10, "", 5, 3, 3);
    EXPECT_EQ(countSet(page), 0);
}

TEST(Text, BigTextEnlargesEveryDotOneEnlargedRowDown) {
    Page page;
    drawBigText(page, 10, 68, "M", 245, 2, 1);
    // Scales 2 by 1 at (10, 68): the cell spans columns 11-26, rows 69-76.
    const Glyph& glyph = fontGlyph('M');
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 16; ++c) {
            // Each dot is two columns wide, so c / 2 finds its bit.
            bool dot = glyph[static_cast<std::size_t>(r)] & (0x80 >> (c / 2));
            ASSERT_EQ(getPixel(page, static_cast<int16_t>(11 + c), static_cast<int16_t>(69 + r)),
                      dot ? 245 + r : 0);
        }
    }
    EXPECT_EQ(countSet(page), 2 * dots("M"));
}

TEST(Text, TitleScaleCoversRowsElevenToFifty) {
    Page page;
    // The cell starts at column 19 + 1 and at row 6 + 5 = 11, and 8 rows of height 5 end at row
    // 50.
    drawBigText(page, 19, 6, "\xDB", 100, 5, 5);
    for (int16_t y = 0; y < 200; ++y) {
        EXPECT_EQ(getPixel(page, 20, y) != 0, y >= 11 && y <= 50) << y;
    }
    // The character cell spans columns 20 to 59.
    EXPECT_EQ(countSet(page), 40 * 40);
    EXPECT_EQ(getPixel(page, 59, 11), 100);
    EXPECT_EQ(getPixel(page, 60, 11), 0);
    // Colour follows the font row: (50 - 11) / 5 = 7, which gives 100 + 7.
    EXPECT_EQ(getPixel(page, 20, 50), 107);
}

TEST(Text, BigTextAtScaleOneIsPlainTextOneRowLower) {
    Page plain, big;
    drawText(plain, 30, 40, "Volmark v1.0", 240);
    // Starts at 39 because one enlarged row at scale 1 moves the text down to row 40.
    drawBigText(big, 30, 39, "Volmark v1.0", 240, 1, 1);
    EXPECT_EQ(plain.bytes, big.bytes);
}

}  // namespace
}  // namespace volmark
