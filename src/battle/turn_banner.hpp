#pragma once
// The start of a turn: the player's name in the status strip and a marker
// pulsing above the player's gun.

#include <cstdint>

namespace volmark {

// Writes "<name>'s turn, press SPACE" into the status strip and animates the
// turn marker (frames 1 2 3 4 3 2 1 ... of markerBank, pause(100) each) above
// the player's gun until SPACE or ESC is down. On return backPage holds the
// text and no marker; if a key is down from the start, nothing is shown.
void showTurnBanner(int16_t player);

}  // namespace volmark
