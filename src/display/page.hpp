#pragma once
// A Page: 320 columns by 200 rows of bytes, pixel (x, y) at byte y * 320 + x.

#include <array>
#include <cstdint>

namespace volmark {

constexpr int pageWidth = 320;
constexpr int pageHeight = 200;
constexpr int pageBytes = pageWidth * pageHeight;

struct Page {
    alignas(64) std::array<uint8_t, pageBytes> bytes{};

    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
};

}  // namespace volmark
