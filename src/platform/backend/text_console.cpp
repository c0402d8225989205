/*
 * Keeps the text console's character grid and draws the same kind of text into a picture.
 * printWrapped() decides where each chunk goes and when to scroll; the code here only copies,
 * draws and shifts rows.
 */
#include "platform/backend/text_console.hpp"

#include <algorithm>
#include <cstring>

namespace volmark {

namespace {
constexpr uint8_t blank = ' ';
}  // namespace

void TextConsole::clear() {
    cells_.assign(static_cast<std::size_t>(consoleColumns * consoleRows), blank);
    row_ = 0;
}

void TextConsole::printLine(std::string_view bytes) {
    // The cursor row is already blank, since clear() and scroll leave it so; a short chunk
    // therefore needs no padding.
    auto write = [this](int row, std::string_view chunk) {
        std::copy(chunk.begin(), chunk.end(), cells_.begin() + row * consoleColumns);
    };
    auto scroll = [this] {
        std::copy(cells_.begin() + consoleColumns, cells_.end(), cells_.begin());
        std::fill(cells_.end() - consoleColumns, cells_.end(), blank);
    };
    printWrapped(bytes, consoleColumns, consoleRows, row_, write, scroll);
}

void drawPictureTextRow(PictureSpan picture, int row, std::string_view chunk, uint8_t colour) {
    // Text row 2 starts at byte 2 * 8 * 320 = 5120.
    uint8_t* cell = picture.data() + row * cellSize * pictureWidth;
    for (char code : chunk) {
        drawGlyph(static_cast<uint8_t>(code), cell, pictureWidth, colour, uint8_t{0});
        cell += cellSize;
    }
}

void scrollPictureText(PictureSpan picture) {
    constexpr std::size_t rowBytes = cellSize * pictureWidth;
    std::memmove(picture.data(), picture.data() + rowBytes, picture.size() - rowBytes);
    std::memset(picture.data() + picture.size() - rowBytes, 0, rowBytes);
}

}  // namespace volmark
