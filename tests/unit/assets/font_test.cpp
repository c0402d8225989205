// The game's character set: the exact block characters, one distinct
// drawing for every code, letters that keep to their cell, and shade and
// box-drawing characters that join their neighbours without gaps.

#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "platform/font.hpp"

namespace volmark {
namespace {

bool isBlank(const Glyph& glyph) {
    for (uint8_t row : glyph)
        if (row) return false;
    return true;
}

TEST(Font, BlockCharactersAreExact) {
    const Glyph full = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Glyph lower = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const Glyph upper = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const Glyph left = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    const Glyph right = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
    EXPECT_EQ(fontGlyph(219), full);
    EXPECT_EQ(fontGlyph(220), lower);
    EXPECT_EQ(fontGlyph(223), upper);
    EXPECT_EQ(fontGlyph(221), left);
    EXPECT_EQ(fontGlyph(222), right);
}

TEST(Font, OnlyTheSpacesAreBlankAndNoTwoCodesLookAlike) {
    std::map<Glyph, int> seen;
    for (int code = 0; code < 256; ++code) {
        const Glyph& glyph = fontGlyph(uint8_t(code));
        const bool space = code == 0 || code == 32 || code == 255;
        EXPECT_EQ(isBlank(glyph), space) << "code " << code;
        if (space) continue;
        const auto [it, fresh] = seen.emplace(glyph, code);
        EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " are drawn the same";
    }
}

TEST(Font, LettersAndDigitsLeaveTheRightColumnFree) {
    // Characters follow each other every 8 columns with no gap, so the gap
    // between letters is the right-hand column of each cell.
    for (int code = 0; code < 128; ++code) {
        const bool alnum = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        if (!alnum) continue;
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(fontGlyph(uint8_t(code))[row] & 1, 0) << "'" << char(code) << "' row " << row;
    }
}

TEST(Font, ShadesDarkenInStepsAndTileSeamlessly) {
    int previous = 0;
    for (int code : {176, 177, 178, 219}) {
        const Glyph& glyph = fontGlyph(uint8_t(code));
        int dots = 0;
        for (int row = 0; row < 8; ++row) {
            dots += std::popcount(glyph[row]);
            if (code == 219) continue;
            EXPECT_EQ(glyph[row], glyph[(row + 2) % 8]) << code << " repeats every two rows";
            EXPECT_EQ(glyph[row] >> 4, glyph[row] & 15) << code << " repeats every four columns";
        }
        EXPECT_GT(dots, previous) << code;
        previous = dots;
    }
}

TEST(Font, BoxDrawingLinesMeetTheCellEdgesWhereTheirNeighboursDo) {
    // A line leaves a cell either as a single stroke or as a double one, at
    // the same place on every box character, so neighbours always join.
    auto column = [](const Glyph& g, int bit) {
        uint8_t rows = 0;
        for (int r = 0; r < 8; ++r)
            if (g[r] >> bit & 1) rows |= uint8_t(1 << r);
        return rows;
    };
    const uint8_t singleAcross = 1 << 3, doubleAcross = (1 << 2) | (1 << 4);  // rows on a side edge
    const uint8_t singleDown = 0x18, doubleDown = 0x24;                       // dots on the top or bottom edge
    for (int code = 179; code <= 218; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const Glyph& g = fontGlyph(uint8_t(code));
        int arms = 0;
        for (uint8_t edge : {g[0], g[7]}) {
            EXPECT_TRUE(edge == 0 || edge == singleDown || edge == doubleDown) << int(edge);
            arms += edge != 0;
        }
        for (uint8_t edge : {column(g, 7), column(g, 0)}) {
            EXPECT_TRUE(edge == 0 || edge == singleAcross || edge == doubleAcross) << int(edge);
            arms += edge != 0;
        }
        EXPECT_GE(arms, 2);
    }
}

}  // namespace
}  // namespace volmark
