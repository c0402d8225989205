#include "battle/turn_loop.hpp"

#include <optional>

#include "battle/aim_sweep.hpp"
#include "battle/flight.hpp"
#include "battle/power_bar.hpp"
#include "battle/result_screen.hpp"
#include "battle/status_strip.hpp"
#include "battle/turn_banner.hpp"
#include "display/keyboard.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

int livingGuns() {
    int count = 0;
    for (int k = 0; k <= highestPlayerIndex(); ++k) count += players[static_cast<std::size_t>(k)].alive;
    return count;
}

int16_t nextIndex(int16_t player) { return player + 1 > highestPlayerIndex() ? 0 : static_cast<int16_t>(player + 1); }

// To the next living gun after the one who fired, wrapping round; there are
// at least two, so the search ends.
void passTurn() {
    currentPlayer = nextIndex(currentPlayer);
    while (players[static_cast<std::size_t>(currentPlayer)].alive == 0) {
        currentPlayer = nextIndex(currentPlayer);
    }
}

}  // namespace

void turnLoop(int16_t startPlayer) {
    if (startPlayer < 0 || startPlayer > highestPlayerIndex()) {
        fatalStop(message::subscript);
    }
    currentPlayer = startPlayer;
    while (true) {
        if (keyDown(scan::escape)) {
            return;
        }
        showTurnBanner(currentPlayer);
        // The press that left the banner must not also end the aim at once.
        waitForKeysUp({scan::space});
        clearStatusStrip();
        if (keyDown(scan::escape)) {
            return;
        }
        // The banner and the last marker frame stay on the screen meanwhile.
        pause(1000);
        Player& shooter = players[static_cast<std::size_t>(currentPlayer)];
        std::optional<int16_t> angle = sweepAim(shooter);
        if (!angle) {
            return;
        }
        int16_t power = growPowerBar();
        clearStatusStrip();
        shooter.angle = *angle;
        shooter.power = power;
        fireShot(currentPlayer);

        bool decided = livingGuns() <= 1;
        if (!decided) {
            passTurn();
        }
        // Before the result screen: ESC held through a deciding shot abandons
        // the match all the same.
        if (keyDown(scan::escape)) {
            return;
        }
        if (decided) {
            showResult();
            return;
        }
    }
}

}  // namespace volmark
