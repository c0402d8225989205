/*
 * Keeps the console's text as one flat array of character codes, row after row, and separately
 * draws text rows straight into a 320 by 200 picture of one byte per pixel. Each side has a way to
 * write a chunk at a row and to scroll up by one; printLine hands its pair to printWrapped
 * together with the current row.
 */
#include "platform/sdl/text_console.hpp"

#include <algorithm>
#include <cstring>

#include "platform/font.hpp"

namespace volmark {

namespace {
constexpr uint8_t blank = ' ';
constexpr int pictureWidth = 320;
constexpr int pictureHeight = 200;
}  // namespace

void TextConsole::clear() {
    cells_.assign(static_cast<std::size_t>(consoleColumns * consoleRows), blank);
    row_ = 0;
}

void TextConsole::printLine(std::string_view bytes) {
    auto write = [this](int row, std::string_view chunk) {
        // Cells past the end of the chunk keep what they held, and cells_ must already have the
        // full size that clear() gives it.
        std::copy(chunk.begin(), chunk.end(), cells_.begin() + row * consoleColumns);
    };
    auto scroll = [this] {
        std::copy(cells_.begin() + consoleColumns, cells_.end(), cells_.begin());
        std::fill(cells_.end() - consoleColumns, cells_.end(), blank);
    };
    printWrapped(bytes, consoleColumns, consoleRows, row_, write, scroll);
}

void drawPictureTextRow(uint8_t* picture, int row, std::string_view chunk, uint8_t colour) {
    for (std::size_t column = 0; column < chunk.size(); ++column) {
        const Glyph& glyph = fontGlyph(static_cast<uint8_t>(chunk[column]));
        for (int y = 0; y < cellSize; ++y) {
            uint8_t* out = picture + (row * cellSize + y) * pictureWidth +
                           static_cast<int>(column) * cellSize;
            for (int x = 0; x < cellSize; ++x) {
                bool dot = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
                // Bit 7 of a glyph row is its leftmost dot. Dots that are off are written as 0, so
                // a glyph replaces whatever its cell showed before.
                out[x] = dot ? colour : 0;
            }
        }
    }
}

void scrollPictureText(uint8_t* picture) {
    constexpr int rowBytes = cellSize * pictureWidth;
    // The two ranges overlap by all but one text row, which memcpy would not allow.
    std::memmove(picture, picture + rowBytes,
                 static_cast<std::size_t>(pictureWidth * pictureHeight - rowBytes));
    std::memset(picture + pictureWidth * pictureHeight - rowBytes, 0, rowBytes);
}

}  // namespace volmark
