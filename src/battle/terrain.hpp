#pragma once
// The battlefield of one match: the guns' columns, the landscape as terrain
// class codes in terrainPage, and its first picture in backPage.

#include <cstdint>

namespace volmark {

// The terrain class codes held in terrainPage, one byte per pixel.
namespace terrain {
constexpr uint8_t sky = 0;
constexpr uint8_t ground = 1;
constexpr uint8_t surface = 2;
constexpr uint8_t gunBox = 4;
}  // namespace terrain

// The last row of the playfield; the status strip lies below it.
constexpr int16_t playfieldBottom = 189;

// Gives players 0 to lastPlayer a column (9 to 308) at least 140 / lastPlayer
// apart and sets them alive.
void placeGuns();

// Builds a new landscape under the placed guns into terrainPage, sets each
// gun's row and paints the whole playfield (with the guns) into backPage.
void generateTerrain();

}  // namespace volmark
