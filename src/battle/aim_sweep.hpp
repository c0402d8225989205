#pragma once
// Aiming: a marker circles the gun by itself, from pointing right to pointing
// left and back, until the player presses SPACE.

#include <cstdint>
#include <optional>

#include "shell/shared/state.hpp"

namespace volmark {

// The top-left corner of the aim marker for an angle, on a circle of radius
// 25 around (x - 5, y - 6), rounded to the nearest pixel (ties to even).
struct AimCorner {
    int16_t x = 0, y = 0;
    bool operator==(const AimCorner&) const = default;
};
AimCorner aimCorner(int16_t angle, int16_t x, int16_t y);

// The angle of the sweep frame by frame: 0, 2, ..., 178, 180, 180, 178, ...,
// 2, 0, 0, 2, ... Each end value is held for two frames, except the very
// first 0.
struct AimSweep {
    int16_t angle = 0;
    int16_t step = 2;
    void advance();
};

// Sweeps the aim marker around the gun, one 2-degree step per frame with
// pause(15), each frame shown and then repainted away. Returns the angle of
// the frame on which SPACE was down, or nothing when ESC was down.
std::optional<int16_t> sweepAim(const Player& gun);

}  // namespace volmark
