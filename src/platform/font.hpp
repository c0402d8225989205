#pragma once
// The 8x8 character bitmaps of the PC character set, codes 0 to 255: eight
// bytes per character, top row first, the bit of value 128 leftmost.

#include <array>
#include <cstdint>

namespace volmark {

using Glyph = std::array<uint8_t, 8>;

// The bitmap of one character code.
const Glyph& fontGlyph(uint8_t code);

}  // namespace volmark
