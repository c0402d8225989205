#include "display/sprite_image.hpp"

#include <bit>

namespace volmark {

// Banks hold the file's bytes as little-endian words; the pixel bytes are read
// straight out of that memory.
static_assert(std::endian::native == std::endian::little, "sprite banks assume a little-endian machine");

int SpriteImage::width() const {
    return wordCount >= 1 ? static_cast<uint16_t>(words[0]) / 8 : 0;
}

int SpriteImage::height() const {
    return wordCount >= 2 && words[1] > 0 ? words[1] : 0;
}

std::size_t SpriteImage::availablePixelBytes() const {
    return wordCount > 2 ? (wordCount - 2) * 2 : 0;
}

const uint8_t* SpriteImage::pixelBytes() const {
    return reinterpret_cast<const uint8_t*>(words + 2);
}

uint8_t SpriteImage::pixelByte(std::size_t i) const {
    return i < availablePixelBytes() ? pixelBytes()[i] : 0;
}

SpriteImage imageAt(const SpriteBank& bank, int position) {
    if (position < 1 || static_cast<std::size_t>(position) > bank.size()) {
        return {};
    }
    std::size_t first = static_cast<std::size_t>(position) - 1;
    return {bank.data() + first, bank.size() - first};
}

}  // namespace volmark
