#pragma once
// A Page: 320 columns by 200 rows of bytes, pixel (x, y) at byte y * 320 + x,
// the size of the picture the display shows.

#include <array>
#include <cstdint>

#include "platform/picture.hpp"

namespace volmark {

constexpr int pageWidth = pictureWidth;
constexpr int pageHeight = pictureHeight;
constexpr int pageBytes = pictureBytes;

struct Page {
    alignas(64) std::array<uint8_t, pageBytes> bytes{};

    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
};

}  // namespace volmark
