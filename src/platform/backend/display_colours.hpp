#pragma once
// The colours of the 320x200 picture on an RGB888 display: 6-bit palette
// components widened to 8 bits, the same for every backend, the screenshots
// and the tools, so that pictures of all of them match exactly.

#include <array>
#include <cstdint>

#include "platform/backend/default_colours.hpp"

namespace volmark {

// A 6-bit component widened to 8 bits as (c << 2) | (c >> 4), where c is the
// low 6 bits of the component: 0 stays 0, 63 becomes 255, and the steps in
// between stay even, unlike a plain shift that never reaches full intensity.
constexpr uint8_t widenComponent(uint8_t component) {
    const uint8_t c = paletteComponent(component);
    return static_cast<uint8_t>((c << 2) | (c >> 4));
}

// The RGB888 value (0x00RRGGBB) of three 6-bit components.
constexpr uint32_t rgb888(uint8_t red, uint8_t green, uint8_t blue) {
    return (uint32_t{widenComponent(red)} << 16) | (uint32_t{widenComponent(green)} << 8) |
           widenComponent(blue);
}

constexpr uint32_t rgb888(Rgb6 colour) { return rgb888(colour.red, colour.green, colour.blue); }

// The display's colours when graphics start: the default colours as RGB888.
inline std::array<uint32_t, paletteEntries> defaultRgb888Colours() {
    std::array<uint32_t, paletteEntries> colours{};
    const Palette& palette = defaultPalette();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = rgb888(palette[i]);
    }
    return colours;
}

}  // namespace volmark
