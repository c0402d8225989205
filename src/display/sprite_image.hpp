#pragma once
// A SpriteImage: 16-bit little-endian words, word 0 the width times 8, word 1
// the height, then the pixel bytes row by row. An image usually lives inside a
// SpriteBank and is addressed by the 1-based word position where it begins;
// the view below also knows where the bank ends, so nothing ever reads past
// it: bytes beyond the bank read as 0.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace volmark {

// A bank of words indexed from 1 in the game's terms: word k is element k - 1.
using SpriteBank = std::vector<int16_t>;
// Entry k (1-based, element k - 1) is the word position where image k begins.
using FrameIndex = std::vector<int16_t>;

struct SpriteImage {
    const int16_t* words = nullptr;  // first word of the image
    std::size_t wordCount = 0;       // words from there to the end of the bank

    int width() const;   // word 0 / 8, rounded down (0 when missing)
    int height() const;  // word 1 (0 when missing or negative)
    // Pixel byte number i counted from byte 4 of the image; 0 beyond the bank.
    uint8_t pixelByte(std::size_t i) const;
    // How many pixel bytes the bank actually holds for this image.
    std::size_t availablePixelBytes() const;
    const uint8_t* pixelBytes() const;
};

// The image that starts at 1-based word position `position` of the bank; an
// empty image (which draws nothing) when the position lies outside the bank.
SpriteImage imageAt(const SpriteBank& bank, int position);

}  // namespace volmark
