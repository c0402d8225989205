#pragma once
// The colours the graphics mode switch puts in place, before the game loads
// a palette of its own. Every backend uses these, so a scripted run shows the
// colours a player sees.

#include <array>
#include <cstdint>

#include "platform/picture.hpp"

namespace volmark {

// A palette entry: red, green and blue, 0 to 63 each.
struct Rgb6 {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb6&) const = default;
};

using Palette = std::array<Rgb6, paletteEntries>;

// A component as the palette keeps it: its low 6 bits. The game may pass any
// byte (a palette file holds bytes); every backend keeps and shows only these.
constexpr uint8_t paletteComponent(uint8_t component) { return component & 63; }

// The entry setPaletteEntry() makes of three components.
constexpr Rgb6 paletteEntry(uint8_t red, uint8_t green, uint8_t blue) {
    return {paletteComponent(red), paletteComponent(green), paletteComponent(blue)};
}

// The sixteen text colours in 0 to 15 (7 light grey, 15 bright white), a grey
// ramp in 16 to 31 and, from 32 on, 28 hues of eight entries each, bright to
// dark, so every eight-colour text ramp that starts on a multiple of eight is
// one shaded hue.
const Palette& defaultPalette();

}  // namespace volmark
