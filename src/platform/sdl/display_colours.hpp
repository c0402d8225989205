#pragma once
// The colours of the 320x200 picture: 6-bit palette components widened to
// the 8 bits of an RGB888 display, and the display's own default colours that
// the graphics mode switch puts in place.

#include <array>
#include <cstdint>

namespace volmark {

// A 6-bit component widened to 8 bits as (c << 2) | (c >> 4), where c is the
// low 6 bits of the component: 0 stays 0, 63 becomes 255, and the steps in
// between stay even, unlike a plain shift that never reaches full intensity.
constexpr uint8_t widenComponent(uint8_t component) {
    uint8_t c = component & 63;
    return static_cast<uint8_t>((c << 2) | (c >> 4));
}

// The RGB888 value (0x00RRGGBB) of three 6-bit components.
constexpr uint32_t rgb888(uint8_t red, uint8_t green, uint8_t blue) {
    return (uint32_t{widenComponent(red)} << 16) | (uint32_t{widenComponent(green)} << 8) |
           widenComponent(blue);
}

struct Rgb6Colour {
    uint8_t red = 0, green = 0, blue = 0;
};

// The display's default colours: the sixteen text colours in 0 to 15 (7 light
// grey, 15 bright white), a grey ramp in 16 to 31 and, from 32 on, 28 hues of
// eight entries each, bright to dark, so every eight-colour text ramp that
// starts on a multiple of eight is one shaded hue.
const std::array<Rgb6Colour, 256>& defaultPalette();

}  // namespace volmark
