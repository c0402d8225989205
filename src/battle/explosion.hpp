#pragma once
// Explosions: the blast animation, the crater it carves into terrainPage, and
// the guns it destroys, each of which explodes in turn.

#include <cstdint>

namespace volmark {

// Plays blast frames 1, 2, 3, 4, 5, 5, 4, 3, 2, 1 with their top-left corner
// at (x - 5, y - 5), carving each frame's shape as sky into terrainPage, then
// destroys every living gun whose hit box (columns gx - 4 to gx + 6, rows
// gy - 4 to gy + 7) holds the centre; each destroyed gun explodes at
// (gx, gy + 1) before the next gun is tested. ESC stops it at once before any
// frame or gun test.
void explode(int16_t x, int16_t y);

}  // namespace volmark
