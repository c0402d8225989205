#include "battle/power_bar.hpp"

#include <cmath>

#include "battle/status_strip.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

// The limit is tested before each increase, so the bar reaches 320 (its last
// column lies outside the page and is clipped).
constexpr int16_t lastGrowingPower = 319;

}  // namespace

int16_t powerColour(int16_t power) {
    // A 16-bit product, divided and shifted in single precision.
    auto tenfold = static_cast<int16_t>(power * 10);
    return static_cast<int16_t>(std::nearbyint(static_cast<float>(tenfold) / 319.0f + 243.0f));
}

int16_t growPowerBar() {
    int16_t power = 0;
    while (power <= lastGrowingPower && keyDown(scan::space)) {
        ++power;
        // The whole bar takes the colour of its current length.
        int16_t colour = powerColour(power);
        for (int16_t c = 0; c <= power; ++c) {
            vLine(backPage, c, statusTextRow, statusStripBottom, colour);
        }
        copyToScreen(backPage);
        pause(4);
    }
    return power;
}

}  // namespace volmark
