#pragma once
// The firing power: a bar that grows along the status strip while SPACE is
// held, changing colour as it grows.

#include <cstdint>

namespace volmark {

// The colour of the whole bar at a power: power * 10 / 319 + 243 rounded to
// the nearest integer, from 243 (power 1 to 15) to 253 (304 to 320).
int16_t powerColour(int16_t power);

// Grows the bar one column per step (pause(4)) while SPACE is down, up to
// 320, and returns the power reached: 0 when SPACE is already up. ESC is not
// looked at here.
int16_t growPowerBar();

}  // namespace volmark
