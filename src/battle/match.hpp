#pragma once
// One match: setup, battlefield, first player, and the turns until it is
// decided or abandoned with ESC.

#include <cstdint>

namespace volmark {

// Setup dialog, placement, settings, banks, terrain, first player, turns.
void runMatch();

}  // namespace volmark
