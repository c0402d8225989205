#pragma once
// The status strip along the bottom of the picture: rows 189 to 199, the whole
// width. It holds the turn banner, the power bar and the projectile's column
// marker, and is kept at colour 0 between uses.

#include <cstdint>

namespace volmark {

constexpr int16_t statusStripTop = 189;
constexpr int16_t statusStripBottom = 199;
// The row the banner text and the power bar start on.
constexpr int16_t statusTextRow = 190;

// Fills the strip of backPage with colour 0. Nothing is shown. Row 189 is also
// the bottom row of the ground: it stays 0 until a repaint covers it.
void clearStatusStrip();

}  // namespace volmark
