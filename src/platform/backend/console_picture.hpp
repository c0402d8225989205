#pragma once
// The text console's picture as every backend, the screenshot and the tools
// show it: the 80x25 cells of 8x8 dots, 640x200 pixels, each cell's glyph in
// the console's ink on black paper. One routine and one ink, so the window,
// a screenshot of it and the browser never differ.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/backend/default_colours.hpp"
#include "platform/font.hpp"
#include "platform/backend/text_console.hpp"

namespace volmark {

constexpr int consolePictureWidth = consoleColumns * cellSize;   // 640
constexpr int consolePictureHeight = consoleRows * cellSize;     // 200
constexpr std::size_t consolePicturePixels = std::size_t{consolePictureWidth} * consolePictureHeight;

// Console text is light grey: colour 7 of the text modes, the entry of the
// default colours that the console's ink takes (the paper is black).
constexpr uint8_t consoleInkIndex = 7;
inline Rgb6 consoleInk() { return defaultPalette()[consoleInkIndex]; }

// Draws every cell of the console into the picture, row by row: `ink` where
// a cell's glyph has a dot, `paper` everywhere else.
template <typename Pixel>
void drawConsolePicture(const TextConsole& console, std::span<Pixel, consolePicturePixels> picture,
                        Pixel ink, Pixel paper) {
    for (int row = 0; row < consoleRows; ++row) {
        Pixel* cell = picture.data() + static_cast<std::size_t>(row) * cellSize * consolePictureWidth;
        for (int column = 0; column < consoleColumns; ++column, cell += cellSize) {
            drawGlyph(console.cell(row, column), cell, consolePictureWidth, ink, paper);
        }
    }
}

}  // namespace volmark
