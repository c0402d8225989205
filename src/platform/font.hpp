#pragma once
// The 8x8 character bitmaps of the PC character set, codes 0 to 255: eight
// bytes per character, top row first, the bit of value 128 leftmost.

#include <array>
#include <cstddef>
#include <cstdint>

namespace volmark {

using Glyph = std::array<uint8_t, 8>;

// Glyphs are this many dots wide and rows high.
constexpr int glyphSize = 8;

// The bitmap of one character code.
const Glyph& fontGlyph(uint8_t code);

// Draws the character as a glyphSize x glyphSize block of pixels whose
// top-left pixel is `cell` and whose rows lie `rowStride` pixels apart: `ink`
// where the glyph has a dot, `paper` everywhere else in the block.
template <typename Pixel>
void drawGlyph(uint8_t code, Pixel* cell, std::ptrdiff_t rowStride, Pixel ink, Pixel paper) {
    const Glyph& glyph = fontGlyph(code);
    for (int y = 0; y < glyphSize; ++y, cell += rowStride) {
        const uint8_t dots = glyph[static_cast<std::size_t>(y)];
        for (int x = 0; x < glyphSize; ++x) {
            cell[x] = (dots & (0x80 >> x)) != 0 ? ink : paper;
        }
    }
}

}  // namespace volmark
