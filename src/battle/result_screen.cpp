#include "battle/result_screen.hpp"

#include <string>

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "display/title_header.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

// Outside the player indices: no gun is left.
constexpr int16_t noWinner = 7;

// The highest index from 0 to lastPlayer whose gun still stands.
int16_t findWinner() {
    int16_t winner = noWinner;
    const int last = highestPlayerIndex();
    for (int k = 0; k <= last; ++k) {
        if (players[static_cast<std::size_t>(k)].alive == 1) {
            winner = static_cast<int16_t>(k);
        }
    }
    return winner;
}

void startScreen() {
    clearPage(backPage, 0);
    drawTitleHeader(backPage);
}

// The name comes after two staged lines, a second apart.
void announceWinner(const Player& winner) {
    startScreen();
    drawBigText(backPage, 10, 65, "The winner is..", 247, 2, 1);
    copyToScreen(backPage);
    pause(1000);
    drawBigText(backPage, 10, 77, "*drumroll*", 100, 2, 1);
    copyToScreen(backPage);
    pause(1000);
    drawBigText(backPage, 10, 85, nameField(winner), 120, 3, 3);
    // At x scale 3 the characters are 24 pixels apart.
    drawBigText(backPage, static_cast<int16_t>(winner.nameLength * 24 + 10), 85, "!", 120, 3, 3);
    copyToScreen(backPage);
}

void announceDraw() {
    startScreen();
    drawBigText(backPage, 52, 85, "DRAW", 100, 3, 3);
    drawBigText(backPage, 52, 110, "GAME", 100, 3, 3);
    copyToScreen(backPage);
}

}  // namespace

void showResult() {
    const int16_t winner = findWinner();
    if (winner < noWinner) {
        announceWinner(players[static_cast<std::size_t>(winner)]);
    } else {
        announceDraw();
    }
    while (!keyDown(scan::space) && !keyDown(scan::escape)) {
    }
    // Only SPACE must come up again: ESC is not tested after the match.
    waitForKeysUp({scan::space});
}

}  // namespace volmark
