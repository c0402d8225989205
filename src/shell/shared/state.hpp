#pragma once
// The state that lives for the whole run, read and written directly by every
// procedure that needs it. Widths are the game's: 16-bit signed fields as
// int16_t, the delay scale as int32_t.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/page.hpp"
#include "display/sprite_image.hpp"

namespace volmark {

struct Player {
    int16_t x = 0;       // the gun's centre column
    int16_t y = 0;       // five rows above the levelled surface under the gun
    int16_t angle = 0;   // degrees, 0 right, 90 up, 180 left
    int16_t power = 0;   // 0 to 320
    int16_t alive = 0;   // 1 or 0
    std::array<uint8_t, 10> name{};  // space-padded
    int16_t nameLength = 0;
    int16_t frame = 0;   // word position in gunBank of this player's gun image
};

constexpr int maxPlayers = 6;

// The whole 10-byte name field as text, its padding spaces included: what
// the banner, the setup dialog and the result screen draw.
inline std::string_view nameField(const Player& player) {
    return {reinterpret_cast<const char*>(player.name.data()), player.name.size()};
}

// Pages.
inline Page backPage;
inline Page terrainPage;

// Sprite bank slots, each a one-word placeholder holding 0 until a match
// loads them.
inline SpriteBank gunBank{0};
inline SpriteBank blastBank{0};
inline FrameIndex blastIndex{0};
inline SpriteBank tileBank{0};
inline FrameIndex tileIndex{0};
inline SpriteBank markerBank{0};
inline FrameIndex markerIndex{0};
inline SpriteBank aimSprite{0};

// Players.
inline std::array<Player, maxPlayers> players{};
inline int16_t lastPlayer = 0;
inline int16_t currentPlayer = 0;

// The highest index of a player taking part: lastPlayer, but never past the
// table's six records, whatever a damaged run may have left in it.
inline int16_t highestPlayerIndex() { return lastPlayer < maxPlayers - 1 ? lastPlayer : int16_t{maxPlayers - 1}; }

// Settings.
inline int16_t terrainType = 0;
inline int16_t groundColour = 0;
inline int16_t backgroundColour = 0;
inline int16_t projectileColour = 0;
inline int16_t surfaceColour = 0;
inline std::string tileFile;
inline int32_t delayScale = 0;

// Names. The game's data directory is "data" below the working directory.
inline std::string dataPath;
inline std::string paletteName;

// Puts every piece of run-wide state back to what the program starts with:
// pages zero, banks and indexes one zero word, players zero, settings 0 or
// empty, names empty; and the state kept out of sight by its own module: the
// key table off and empty, the random generator unseeded with no scripted
// source, no open directory search, the system's own file writes.
void resetState();

}  // namespace volmark
