#include "platform/backend/default_colours.hpp"

#include <cmath>

namespace volmark {

namespace {

// The sixteen colours of the PC's colour text modes.
constexpr Rgb6 textColours[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},    // black, blue, green, cyan
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},   // red, magenta, brown, light grey
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},   // dark grey and the bright ones
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},   // ..., yellow, bright white
};

constexpr int firstGrey = 16;
constexpr int greyCount = 16;
constexpr int firstHue = 32;
constexpr int hueCount = 28;
constexpr int shadesPerHue = 8;

// A fully saturated colour of the given hue (0 to 1 around the colour
// circle) and value (0 to 63).
Rgb6 hueColour(double hue, double value) {
    double sector = hue * 6.0;
    int index = static_cast<int>(sector) % 6;
    double fraction = sector - std::floor(sector);
    auto level = [](double v) { return static_cast<uint8_t>(std::lround(v)); };
    uint8_t full = level(value);
    uint8_t rising = level(value * fraction);
    uint8_t falling = level(value * (1.0 - fraction));
    switch (index) {
        case 0: return {full, rising, 0};
        case 1: return {falling, full, 0};
        case 2: return {0, full, rising};
        case 3: return {0, falling, full};
        case 4: return {rising, 0, full};
        default: return {full, 0, falling};
    }
}

Palette makeDefaultPalette() {
    Palette palette{};
    for (int i = 0; i < 16; ++i) {
        palette[static_cast<std::size_t>(i)] = textColours[i];
    }
    for (int i = 0; i < greyCount; ++i) {
        auto grey = static_cast<uint8_t>(i * 63 / (greyCount - 1));
        palette[static_cast<std::size_t>(firstGrey + i)] = {grey, grey, grey};
    }
    for (int k = 0; k < hueCount * shadesPerHue; ++k) {
        double hue = static_cast<double>(k / shadesPerHue) / hueCount;
        double value = 63.0 - 6.0 * (k % shadesPerHue);  // 63 down to 21
        palette[static_cast<std::size_t>(firstHue + k)] = hueColour(hue, value);
    }
    return palette;
}

}  // namespace

const Palette& defaultPalette() {
    static const Palette palette = makeDefaultPalette();
    return palette;
}

}  // namespace volmark
