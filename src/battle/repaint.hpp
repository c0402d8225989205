#pragma once
// Painting the scene again from terrainPage: each pixel's class code becomes
// the colour or tile pixel the settings give it, and the living guns are drawn
// on top, their boxes renewed in terrainPage.

#include <cstdint>

namespace volmark {

// Paints columns x1 to x2 of rows y1 to y2 (both corners included, clipped to
// the page) into backPage, then calls drawGuns(), even for an empty rectangle.
// With terrainType 1, ground and sky come from tiles 1 and 2 of tileBank
// repeated every 64 pixels; otherwise from groundColour and backgroundColour.
// The surface is always surfaceColour, and every class above 2 paints as sky.
void repaint(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// For every living gun of players 0 to lastPlayer: marks its 9 by 4 box below
// (x - 4, y + 1) as class 4 in terrainPage and draws its image from gunBank
// there into backPage.
void drawGuns();

}  // namespace volmark
