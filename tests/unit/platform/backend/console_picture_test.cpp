#include "platform/backend/console_picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace volmark {
namespace {

// What one cell of the picture must hold: the glyph's dots in ink, the rest
// paper. Returns the first pixel that differs, or an empty string.
std::string cellMismatch(const std::vector<uint8_t>& picture, int row, int column, uint8_t code) {
    for (int y = 0; y < cellSize; ++y) {
        for (int x = 0; x < cellSize; ++x) {
            const bool dot = (fontGlyph(code)[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            const std::size_t at = static_cast<std::size_t>((row * cellSize + y) * consolePictureWidth +
                                                            column * cellSize + x);
            if (picture[at] != (dot ? 1 : 2)) {
                return "cell " + std::to_string(row) + "," + std::to_string(column) + " dot " +
                       std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return {};
}

TEST(ConsolePicture, EveryCellShowsItsGlyphInInkOnPaper) {
    TextConsole console;
    console.printLine("Path/File access error");
    for (int row = 1; row < consoleRows - 1; ++row) {
        console.printLine("");
    }
    // The last line fills the bottom row to its last column.
    console.printLine(std::string(consoleColumns - 2, '\xB1') + "Zq");
    std::vector<uint8_t> picture(consolePicturePixels, 0);
    drawConsolePicture(console, std::span<uint8_t, consolePicturePixels>(picture), uint8_t{1}, uint8_t{2});

    const std::pair<int, int> cells[] = {{0, 0}, {0, 4}, {0, 21}, {0, 22}, {1, 0}, {12, 40},
                                         {consoleRows - 1, 0}, {consoleRows - 1, consoleColumns - 2},
                                         {consoleRows - 1, consoleColumns - 1}};
    for (const auto& [row, column] : cells) {
        EXPECT_EQ(cellMismatch(picture, row, column, console.cell(row, column)), "");
    }
    // No pixel is left undrawn.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), uint8_t{0}), 0);
}

TEST(ConsolePicture, InkIsLightGrey) {
    // Colour 7 of the text modes; widened, the 0xAAAAAA the window has always shown.
    EXPECT_EQ(consoleInk(), (Rgb6{42, 42, 42}));
}

}  // namespace
}  // namespace volmark
