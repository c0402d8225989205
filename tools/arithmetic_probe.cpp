// Prints the results of the game's own arithmetic over the ranges it uses, one
// line each, so that two builds can be compared line by line:
//
//   arithmetic_probe > desktop.txt
//   node build-web-obj/arithmetic_probe.js > browser.txt && diff desktop.txt browser.txt
//
// Covered: the aim marker's corner and a shot's launch speed and path for
// every aim angle, the power bar's colours, the display's default colours,
// the random draws from several seeds, gun placement and the landscape they
// grow. Every double is printed
// in hexadecimal, so one bit of difference shows. A replay that stops
// matching in one build only would show its first differing frame; this
// shows which computation differs.
//
// `arithmetic_probe --library` prints the math library's own sin and cos of
// every aim angle instead: libraries differ there, which is why the game
// reads them from its angle table (src/battle/angle_table.hpp).

#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/aim_sweep.hpp"
#include "battle/angle_table.hpp"
#include "battle/flight.hpp"
#include "battle/power_bar.hpp"
#include "battle/terrain.hpp"
#include "display/raster.hpp"
#include "platform/backend/default_colours.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

void printLibrarySineAndCosine() {
    for (int16_t degrees = firstTableAngle; degrees <= lastTableAngle; ++degrees) {
        const double radians = angleRadians(degrees);
        std::printf("library %d sin %a cos %a\n", degrees, std::sin(radians), std::cos(radians));
    }
}

void printAim() {
    for (int16_t degrees = firstTableAngle; degrees <= lastTableAngle; ++degrees) {
        AimCorner corner = aimCorner(degrees, 160, 100);
        std::printf("aim %d corner %d %d\n", degrees, corner.x, corner.y);
    }
}

// A shot from the middle of the page, followed for a fixed number of steps
// (past any landing: nothing but the arithmetic is looked at).
void printFlights() {
    constexpr int steps = 3000;
    for (int16_t degrees = firstTableAngle; degrees <= lastTableAngle; ++degrees) {
        for (int16_t power : {1, 37, 100, 160, 229, 290, 320}) {
            Player gun;
            gun.x = 160;
            gun.y = 120;
            gun.angle = degrees;
            gun.power = power;
            Flight shot(gun);
            std::printf("flight %d %d launch %a %a path", degrees, power, shot.vx, shot.vy);
            for (int step = 1; step <= steps; ++step) {
                shot.advance();
                if (step % 500 == 0) std::printf(" %d,%d", shot.column(), shot.row());
            }
            std::printf(" end %a %a\n", shot.x, shot.y);
        }
    }
}

// The colours the display starts with, computed from hues and shades.
void printDefaultColours() {
    const Palette& colours = defaultPalette();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        std::printf("default colour %zu %d %d %d\n", i, colours[i].red, colours[i].green, colours[i].blue);
    }
}

void printPowerColours() {
    for (int16_t power = 0; power <= 320; ++power) std::printf("power %d colour %d\n", power, powerColour(power));
}

// The landscape as the first row that is not sky in every column.
void printLandscape() {
    std::printf(" surface");
    for (int16_t column = 0; column < pageWidth; ++column) {
        int16_t row = 0;
        while (row < pageHeight && getPixel(terrainPage, column, row) == terrain::sky) ++row;
        std::printf(" %d", row);
    }
}

void printRandomFields() {
    for (float seconds : {0.0f, 1.0f, 43200.5f, 86399.99f, 12345.678f}) {
        resetState();
        seedRandom(seconds);
        std::printf("random %a draws", static_cast<double>(seconds));
        for (int i = 0; i < 8; ++i) std::printf(" %a", static_cast<double>(randomDraw()));
        for (int16_t last = 1; last < maxPlayers; ++last) {
            lastPlayer = last;
            placeGuns();
            generateTerrain();
            std::printf("\nfield %a players %d guns", static_cast<double>(seconds), last + 1);
            for (int i = 0; i <= last; ++i) std::printf(" %d,%d", players[i].x, players[i].y);
            printLandscape();
        }
        std::printf("\n");
    }
}

}  // namespace
}  // namespace volmark

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--library") == 0) {
        volmark::printLibrarySineAndCosine();
    } else if (argc == 1) {
        volmark::printAim();
        volmark::printFlights();
        volmark::printPowerColours();
        volmark::printDefaultColours();
        volmark::printRandomFields();
    } else {
        std::fputs("usage: arithmetic_probe [--library]\n", stderr);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
