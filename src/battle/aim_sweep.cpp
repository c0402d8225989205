#include "battle/aim_sweep.hpp"

#include <cmath>

#include "battle/angle_table.hpp"
#include "battle/repaint.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr double radius = 25.0;
constexpr int16_t markerSize = 12;
constexpr int16_t lastAngle = 180;

}  // namespace

AimCorner aimCorner(int16_t angle, int16_t x, int16_t y) {
    // sin and cos from the angle table, so every build puts the marker alike.
    double mx = static_cast<double>(x - 5) + angleCosine(angle) * radius;
    double my = static_cast<double>(y - 6) - angleSine(angle) * radius;
    return {static_cast<int16_t>(std::nearbyint(mx)), static_cast<int16_t>(std::nearbyint(my))};
}

void AimSweep::advance() {
    int next = angle + step;
    if (next < 0 || next > lastAngle) {
        // Turn round on the spot: the end value is shown once more.
        step = static_cast<int16_t>(-step);
        return;
    }
    angle = static_cast<int16_t>(next);
}

std::optional<int16_t> sweepAim(const Player& gun) {
    AimSweep sweep;
    const SpriteImage marker = imageAt(aimSprite, 1);
    while (true) {
        AimCorner corner = aimCorner(sweep.angle, gun.x, gun.y);
        putSprite(backPage, corner.x, corner.y, marker);
        copyToScreen(backPage);
        pause(15);
        // Out of backPage again; the screen keeps it until the next copy.
        repaint(corner.x, corner.y, static_cast<int16_t>(corner.x + markerSize - 1),
                static_cast<int16_t>(corner.y + markerSize - 1));
        if (keyDown(scan::escape)) {
            return std::nullopt;
        }
        if (keyDown(scan::space)) {
            return sweep.angle;
        }
        sweep.advance();
    }
}

}  // namespace volmark
