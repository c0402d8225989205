#pragma once
// One match: setup, battlefield, first player, and the turns until it is
// decided or abandoned with ESC.

#include <cstdint>

namespace volmark {

// Setup dialog, placement, settings, banks, terrain, first player, turns.
// Returns with the last picture still on the screen; the caller redraws.
void runMatch();

// The player who moves first: floor(r * lastPlayer) of one draw, in single
// precision, so 0 to lastPlayer - 1; the highest index never starts.
int16_t chooseFirstPlayer();

}  // namespace volmark
