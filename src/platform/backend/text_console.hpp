#pragma once
// Line-by-line text output as the PC's BIOS does it: a grid of character
// cells with a cursor row, long lines wrapping onto the next row, and the
// whole grid scrolling up one row when the cursor moves past the last one.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/font.hpp"
#include "platform/picture.hpp"

namespace volmark {

constexpr int consoleColumns = 80;
constexpr int consoleRows = 25;
// In the 320x200 picture the same output uses 8x8 cells: 40 columns, 25 rows.
constexpr int cellSize = glyphSize;
constexpr int pictureTextColumns = pictureWidth / cellSize;

// Writes one line at the cursor row in chunks of `columns` bytes (at least
// one chunk, so an empty line still moves down), calling write(row, chunk)
// for each, and moves the cursor down after each chunk; scroll() is called
// instead of moving past the last row, which then stays the cursor row.
template <typename Write, typename Scroll>
void printWrapped(std::string_view bytes, int columns, int rows, int& row, Write write,
                  Scroll scroll) {
    std::size_t at = 0;
    do {
        std::string_view chunk = bytes.substr(at, static_cast<std::size_t>(columns));
        write(row, chunk);
        at += chunk.size();
        if (row + 1 < rows) {
            ++row;
        } else {
            scroll();
        }
    } while (at < bytes.size());
}

// The 80x25 text console: character codes only, all in one colour.
class TextConsole {
public:
    TextConsole() { clear(); }

    void clear();
    void printLine(std::string_view bytes);

    uint8_t cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * consoleColumns + column)];
    }
    int cursorRow() const { return row_; }

private:
    std::vector<uint8_t> cells_;
    int row_ = 0;
};

// A picture of palette indices being written to.
using PictureSpan = std::span<uint8_t, pictureBytes>;

// Draws one chunk of text into the picture, in the 8x8 cell row `row` from
// column 0: glyph dots in `colour`, the rest of each cell in 0, as the BIOS
// writes text in the 256-colour mode.
void drawPictureTextRow(PictureSpan picture, int row, std::string_view chunk, uint8_t colour);

// Moves the picture up by one 8-pixel text row and clears the bottom row.
void scrollPictureText(PictureSpan picture);

}  // namespace volmark
