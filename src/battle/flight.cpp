#include "battle/flight.hpp"

#include <cmath>

#include "battle/angle_table.hpp"
#include "battle/explosion.hpp"
#include "battle/repaint.hpp"
#include "battle/status_strip.hpp"
#include "battle/terrain.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

// The fall per step grows with the square of the steps taken; the factor is
// the single-precision 0.0000046 widened.
constexpr double gravity = static_cast<double>(0.0000046f);
constexpr int16_t markerColour = 7;

// The projectile's pixel coordinate: rounded down, and kept inside 16 bits
// (far above or below the page everything is clipped and reads as sky).
int16_t pixel(double value) {
    double down = std::floor(value);
    return static_cast<int16_t>(down < -32768.0 ? -32768.0 : down > 32767.0 ? 32767.0 : down);
}

// Shows the projectile and its column marker for one frame, then takes both
// out of backPage again (the repaint also renews the living guns' boxes).
void showStep(const Flight& shot) {
    int16_t x = shot.column(), y = shot.row();
    putPixel(backPage, x, y, projectileColour);
    vLine(backPage, x, statusStripTop, statusStripBottom, markerColour);
    copyToScreen(backPage);
    repaint(x, y, x, y);
    vLine(backPage, x, statusStripTop, statusStripBottom, 0);
}

}  // namespace

Flight::Flight(const Player& gun) {
    double speed = static_cast<double>(gun.power) / static_cast<double>(400.0f);
    x = gun.x;
    y = gun.y - 1;
    // sin and cos from the angle table: one bit of difference between math
    // libraries can move where the shot lands.
    vx = angleCosine(gun.angle) * speed;
    vy = angleSine(gun.angle) * speed;
}

int16_t Flight::column() const { return pixel(x); }

int16_t Flight::row() const { return pixel(y); }

void Flight::advance() {
    x = x + vx;
    y = (y - vy) + std::pow(static_cast<double>(t), 2.0) * gravity;
    // Put exactly on the opposite edge; the rest of the step is dropped.
    if (x > 319) x = 0;
    if (x < 0) x = 319;
    t = t + 1;
}

void fireShot(int16_t player) {
    if (player < 0 || player >= maxPlayers) {
        fatalStop(message::subscript);
    }
    Flight shot(players[static_cast<std::size_t>(player)]);
    while (true) {
        if (keyDown(scan::escape)) {
            return;
        }
        pause(2);
        showStep(shot);
        shot.advance();
        uint8_t c = getPixel(terrainPage, shot.column(), shot.row());
        if (c != terrain::sky && shot.y >= 0) {
            break;
        }
        // Below the page nothing is solid: a shot that fell through a hole in
        // the bottom row has left the battlefield and hit nothing.
        if (shot.y >= pageHeight) {
            return;
        }
    }
    if (keyDown(scan::escape)) {
        return;
    }
    explode(shot.column(), shot.row());
}

}  // namespace volmark
