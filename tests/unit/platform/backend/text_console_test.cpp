/*
 * Checks the console's grid of character cells and the drawing of glyphs into a picture 320 pixels
 * wide with one byte per pixel. Printed lines are read back as text together with the cursor row,
 * so wrapping and scrolling show in both. The picture is compared pixel by pixel with the font's
 * bits.
 */
#include "platform/backend/text_console.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/font.hpp"

namespace volmark {
namespace {

std::string rowText(const TextConsole& console, int row) {
    std::string text;
    for (int column = 0; column < consoleColumns; ++column) {
        text += static_cast<char>(console.cell(row, column));
    }
    // A blank row has no character other than a space: the search gives npos, npos + 1 wraps to 0,
    // and the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TextConsole, LinesGoDownFromTheTopLeft) {
    TextConsole console;
    console.printLine("Credits:");
    console.printLine("");
    console.printLine("\xDB\xDC\xDF");
    EXPECT_EQ(rowText(console, 0), "Credits:");
    EXPECT_EQ(rowText(console, 1), "");
    EXPECT_EQ(rowText(console, 2), "\xDB\xDC\xDF");
    EXPECT_EQ(console.cursorRow(), 3);
    console.clear();
    EXPECT_EQ(rowText(console, 0), "");
    EXPECT_EQ(console.cursorRow(), 0);
}

TEST(TextConsole, LongLinesWrapAndThePastLastRowScrolls) {
    TextConsole console;
    console.printLine(std::string(80, 'a') + "bc");
    EXPECT_EQ(rowText(console, 0), std::string(80, 'a'));
    EXPECT_EQ(rowText(console, 1), "bc");
    EXPECT_EQ(console.cursorRow(), 2);
    for (int i = 2; i < 25; ++i) {
        console.printLine("line " + std::to_string(i));
    }
    // The 25th row was written and the move below it scrolled everything up.
    EXPECT_EQ(console.cursorRow(), 24);
    EXPECT_EQ(rowText(console, 0), "bc");
    EXPECT_EQ(rowText(console, 23), "line 24");
    EXPECT_EQ(rowText(console, 24), "");
}

TEST(PictureText, DrawsGlyphCellsAndScrollsByEightRows) {
    std::array<uint8_t, pictureBytes> picture;
    // 9 is neither the text colour 15 nor the background 0, so a pixel that was drawn by mistake
    // shows.
    picture.fill(9);
    drawPictureTextRow(picture, 1, "AB", 15);
    for (int glyph = 0; glyph < 2; ++glyph) {
        const Glyph& bits = fontGlyph(static_cast<uint8_t>('A' + glyph));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The top bit of a glyph byte is the leftmost pixel, and clear bits are painted 0
                // rather than skipped.
                uint8_t want = (bits[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 15 : 0;
                EXPECT_EQ(picture[static_cast<std::size_t>((8 + y) * 320 + glyph * 8 + x)], want);
            }
        }
    }
    EXPECT_EQ(picture[8 * 320 + 16], 9);  // beyond the two cells: untouched
    EXPECT_EQ(picture[7 * 320], 9);       // the row above: untouched

    scrollPictureText(picture);
    const Glyph& a = fontGlyph('A');
    // Text row 1 has moved to the top. Pixel column 1 of each line matches mask 0x40, the second
    // bit from the left.
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(picture[static_cast<std::size_t>(y * 320 + 1)], (a[static_cast<std::size_t>(y)] & 0x40) ? 15 : 0);
    }
    // The eight pixel rows freed at the bottom must be 0, not the old 9.
    for (int i = 192 * 320; i < pictureBytes; ++i) {
        ASSERT_EQ(picture[static_cast<std::size_t>(i)], 0) << i;
    }
}

}  // namespace
}  // namespace volmark
