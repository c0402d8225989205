#pragma once
// The turns of a match: banner, aim, power and shot, one player after
// another, until a shot leaves at most one gun or ESC ends the match.

#include <cstdint>

namespace volmark {

// Plays turns from startPlayer (0 to lastPlayer), which becomes
// currentPlayer. Each shot's angle and power are stored in the firing
// player's record. After a shot that leaves one gun or none the result screen
// is shown; ESC at the start of a turn, after the banner, during the aim or
// right after a shot leaves at once without one.
void turnLoop(int16_t startPlayer);

}  // namespace volmark
