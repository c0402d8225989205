#include "shell/main_menu.hpp"

#include <array>
#include <cstdint>

#include "battle/match.hpp"
#include "display/keyboard.hpp"
#include "display/palette.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "display/title_header.hpp"
#include "settings/options_screen.hpp"
#include "shell/credits.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr int16_t newGame = 1;
constexpr int16_t options = 2;
constexpr int16_t changePalette = 3;
constexpr int16_t exitItem = 4;

constexpr int16_t selectedColour = 247;
constexpr int16_t otherColour = 240;

struct Item {
    int16_t y;
    const char* text;
};
constexpr std::array<Item, 4> items{{
    {85, "New game"},
    {95, "Options"},
    {105, "Change palette"},
    {115, "Exit"},
}};

// The page without its items: they are drawn over it by the first pass.
void drawMenuBackground() {
    clearPage(backPage, 0);
    drawTitleHeader(backPage);
    drawBigText(backPage, 10, 68, "Main menu", 245, 2, 1);
}

void drawItems(int16_t selection) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        int16_t colour = static_cast<int16_t>(i + 1) == selection ? selectedColour : otherColour;
        drawText(backPage, 10, items[i].y, items[i].text, colour);
    }
}

// Polls Up, Down and SPACE until SPACE is seen, redrawing the items whenever
// the highlight lands on another item. SPACE is sampled before the redraw,
// so SPACE together with an arrow chooses the item the arrow moves to.
// Returns the chosen item.
int16_t chooseItem(int16_t selection) {
    int16_t shown = 0;
    bool chosen = false;
    do {
        if (keyDown(scan::up) != 0) {
            --selection;
        }
        if (keyDown(scan::down) != 0) {
            ++selection;
        }
        if (keyDown(scan::space) != 0) {
            chosen = true;
        }
        if (selection < newGame) {
            selection = exitItem;
        } else if (selection > exitItem) {
            selection = newGame;
        }
        if (selection != shown) {
            drawItems(selection);
            copyToScreen(backPage);
            shown = selection;
            // One press moves one step: nothing goes on until all three are up.
            waitForKeysUp({scan::space, scan::up, scan::down});
        }
    } while (!chosen);
    return selection;
}

}  // namespace

void mainMenu() {
    int16_t selection = 0;
    waitForKeysUp({scan::space});
    for (;;) {
        // The menu opens on New game and returns there after a match or the
        // options screen, but stays on Change palette after a switch.
        if (selection != changePalette) {
            selection = newGame;
        }
        drawMenuBackground();
        selection = chooseItem(selection);
        switch (selection) {
            case newGame:
                runMatch();
                break;
            case options:
                optionsScreen();
                break;
            case changePalette:
                switchPalette();
                waitForKeysUp({scan::space});
                break;
            default:
                showCredits();
        }
    }
}

void switchPalette() {
    if (paletteName == "bright.pal") {
        paletteName = "normal.pal";
    } else if (paletteName == "normal.pal") {
        paletteName = "bright.pal";
    }
    loadPalette(dataPath + paletteName);
}

}  // namespace volmark
