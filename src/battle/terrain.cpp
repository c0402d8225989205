#include "battle/terrain.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "battle/repaint.hpp"
#include "display/raster.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

// A real stored into a 16-bit integer: nearest, ties to even (the default
// rounding mode), and "Overflow" where the value does not fit.
int16_t roundToInt16(double value) {
    double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
        fatalStop(message::overflow);
    }
    return static_cast<int16_t>(rounded);
}

// True when some other gun stands closer than the spacing to column x. Guns
// exactly `spacing` apart are accepted.
bool tooClose(int i, int x, double spacing) {
    for (int j = 0; j <= highestPlayerIndex(); ++j) {
        // Records not yet placed in this pass still hold their old columns
        // and count all the same.
        if (j != i && players[j].x > x - spacing && players[j].x < x + spacing) {
            return true;
        }
    }
    return false;
}

using Heights = std::array<int16_t, pageWidth>;

// One surface row per column: a random start height and a slope that wanders
// in three columns out of four, damped near the top and bottom.
void growLandscape(Heights& heights) {
    int16_t h = roundToInt16(static_cast<double>(randomDraw()) * 100.0f + 50.0f);
    float slope = 0.0f;
    for (int c = 0; c < pageWidth; ++c) {
        if (static_cast<double>(randomDraw()) * 100.0f < 75.0f) {
            double r1 = randomDraw();
            double r2 = randomDraw();
            slope = static_cast<float>(slope + (r1 * 1.5f - r2 * 1.5f));
        }
        // These tests see the previous column's height.
        if (h < 50 && slope < 0) slope = static_cast<float>(slope / 10.0);
        if (h > 150 && slope > 0) slope = static_cast<float>(slope / 10.0);
        if (h < 25 && slope < 0) slope = 0.0f;
        if (h > 175 && slope > 0) slope = 0.0f;
        h = roundToInt16(h + static_cast<double>(slope));
        heights[c] = h;
    }
}

// Levels the ten columns x - 5 to x + 4 under every gun, dead or alive, to the
// floor of their mean, and stands the gun five rows above it.
void flattenUnderGuns(Heights& heights) {
    for (int j = 0; j <= highestPlayerIndex(); ++j) {
        int first = players[j].x - 5;
        int last = players[j].x + 4;
        if (first < 0 || last >= pageWidth) {
            fatalStop(message::subscript);
        }
        int sum = 0;
        for (int c = first; c <= last; ++c) sum += heights[c];
        int16_t level = static_cast<int16_t>(std::floor(sum / 10.0));
        std::fill(heights.begin() + first, heights.begin() + last + 1, level);
        players[j].y = static_cast<int16_t>(level - 5);
    }
}

// Ground from the bottom of the playfield up to each height, then the surface
// as one connected line: each column's run joins its height to the left
// neighbour's, drawn over the ground where it reaches down into it.
void writeClasses(const Heights& heights) {
    for (int c = 0; c < pageWidth; ++c) {
        vLine(terrainPage, static_cast<int16_t>(c), playfieldBottom, heights[c], terrain::ground);
    }
    int16_t previous = heights[0];
    for (int c = 0; c < pageWidth; ++c) {
        vLine(terrainPage, static_cast<int16_t>(c), heights[c], previous, terrain::surface);
        previous = heights[c];
    }
}

}  // namespace

void placeGuns() {
    const double spacing = 140.0 / lastPlayer;
    int i = 0;
    while (i <= highestPlayerIndex()) {
        int x = static_cast<int>(std::floor(static_cast<double>(randomDraw()) * 300.0)) + 9;
        players[i].x = static_cast<int16_t>(x);
        players[i].alive = 1;
        // A conflict starts the whole placement again from the first gun.
        i = tooClose(i, x, spacing) ? 0 : i + 1;
    }
}

void generateTerrain() {
    clearPage(terrainPage, terrain::sky);
    Heights heights{};
    growLandscape(heights);
    flattenUnderGuns(heights);
    writeClasses(heights);
    int16_t left = 0, top = 0, right = pageWidth - 1, bottom = playfieldBottom;
    repaint(left, top, right, bottom);
}

}  // namespace volmark
