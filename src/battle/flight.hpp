#pragma once
// The flight of one shot, from the firing gun to the first pixel that is not
// sky, where it explodes.

#include <cstdint>

#include "shell/shared/state.hpp"

namespace volmark {

// The moving projectile. The horizontal speed is constant; each step the
// projectile rises by the upward part of its launch speed and falls by a term
// that grows with the square of the steps already taken.
struct Flight {
    double x, y;    // position; the pixel is (floor x, floor y)
    double vx, vy;  // launch speed: power / 400 along the angle
    int32_t t = 0;  // steps taken so far

    // Starts one row above the gun's position.
    explicit Flight(const Player& gun);

    int16_t column() const;
    int16_t row() const;
    // One step, wrapping to the opposite edge past column 319 or 0.
    void advance();
};

// Flies the shot of the given player from its record's x, y, angle and power.
// Each step shows the projectile pixel and a column marker in the status
// strip, then removes both again. Ends in an explosion at the first pixel of
// ground, surface or gun box reached; without one when ESC is down before a
// step or after the hit, or when the projectile drops below the page (through
// a hole carved in the bottom row: it has hit nothing).
void fireShot(int16_t player);

}  // namespace volmark
