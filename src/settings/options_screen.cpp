#include "settings/options_screen.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "platform/directory_search.hpp"
#include "settings/settings_files.hpp"
#include "settings/settings_text.hpp"
#include "settings/tile_browser.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr int16_t rowCount = 8;
constexpr int16_t doneRow = 8;
constexpr int16_t selectedColour = 247, plainColour = 240, helpColour = 98;
constexpr int32_t delayStep = 1000;

// A number as this screen shows it: its sign character, then the digits.
std::string numberText(int32_t value) {
    std::string text = integerText(value);
    text.pop_back();  // the settings files' trailing space
    return text;
}

std::string terrainLabel() {
    switch (terrainType) {
    case 0:
        return "Single color";
    case 1:
        return "Tile";
    default:
        return "";
    }
}

// Colours run from 1 to 256 once edited: 256 paints palette index 0, so the
// cycle covers every palette entry.
void stepColour(int16_t& colour, int16_t step) {
    int32_t next = colour + step;
    colour = static_cast<int16_t>(next > 256 ? 1 : next);
}

void stepTerrain() {
    int32_t next = terrainType + 1;
    terrainType = static_cast<int16_t>(next > 1 ? 0 : next);
}

// SPACE raises the delay, ENTER lowers it; at the ends of its 32 bits the
// delay stays at the limit instead of wrapping round to the other end.
void stepDelay(int16_t step) {
    int64_t next = int64_t{delayScale} + (step == 1 ? delayStep : -delayStep);
    next = std::min<int64_t>(next, std::numeric_limits<int32_t>::max());
    next = std::max<int64_t>(next, std::numeric_limits<int32_t>::min());
    delayScale = static_cast<int32_t>(next);
}

// Changes the value of the row; only rows 1 to 8 have one.
void applyRow(int16_t row, int16_t step, bool& done) {
    switch (row) {
    case 1: stepTerrain(); break;
    case 2: stepColour(groundColour, step); break;
    case 3: stepColour(backgroundColour, step); break;
    case 4: nextTileFile(); break;
    case 5: stepColour(projectileColour, step); break;
    case 6: stepColour(surfaceColour, step); break;
    case 7: stepDelay(step); break;
    case 8: done = true; break;
    default: break;
    }
}

void drawScreen(int16_t row) {
    std::array<int16_t, rowCount + 1> colour{};
    for (int16_t r = 1; r <= rowCount; ++r) {
        colour[static_cast<std::size_t>(r)] = r == row ? selectedColour : plainColour;
    }
    fillBox(backPage, 0, 80, 319, 199, 0);
    drawText(backPage, 10, 80, "Terrain type: " + terrainLabel(), colour[1]);
    drawText(backPage, 10, 90, "Ground color: " + numberText(groundColour), colour[2]);
    drawText(backPage, 10, 100, "Background color: " + numberText(backgroundColour), colour[3]);
    drawText(backPage, 10, 110, "Ground tile file: " + tileFile, colour[4]);
    drawText(backPage, 10, 120, "Projectile color: " + numberText(projectileColour), colour[5]);
    drawText(backPage, 10, 130, "Surface color: " + numberText(surfaceColour), colour[6]);
    drawText(backPage, 10, 140, "Delay: " + numberText(delayScale), colour[7]);
    drawText(backPage, 10, 150, "Done", colour[8]);
    drawText(backPage, 10, 161, "SPACE changes color with 1", helpColour);
    drawText(backPage, 10, 171, "and delay with +1000", helpColour);
    drawText(backPage, 10, 181, "ENTER changes color with 10", helpColour);
    drawText(backPage, 10, 191, "and delay with -1000", helpColour);
    fillBox(backPage, 250, 93, 255, 97, groundColour);
    fillBox(backPage, 250, 103, 255, 107, backgroundColour);
    fillBox(backPage, 250, 123, 255, 127, projectileColour);
    fillBox(backPage, 250, 133, 255, 137, surfaceColour);
    copyToScreen(backPage);
}

}  // namespace

void optionsScreen() {
    loadOptions();
    if (tileFile.empty()) {
        tileFile = firstTileFile();
    }
    fillBox(backPage, 0, 65, 319, 199, 0);
    drawBigText(backPage, 10, 65, "Options", selectedColour, 2, 1);
    int16_t row = 1;
    bool done = false;
    bool redrawPending = true;
    waitForKeysUp({scan::space});

    while (!done) {
        int16_t down = keyDown(scan::down), up = keyDown(scan::up);
        int16_t space = keyDown(scan::space), enter = keyDown(scan::enter);
        if (down == 0 && up == 0 && space == 0 && enter == 0 && !redrawPending) {
            continue;
        }
        row = static_cast<int16_t>(row + down - up);
        if (space != 0 || enter != 0) {
            // An arrow in the same pass that left the rows applies nothing.
            applyRow(row, enter != 0 ? 10 : 1, done);
        }
        if (row > rowCount) {
            row = 1;
        } else if (row < 1) {
            row = doneRow;
        }
        waitForKeysUp({scan::space, scan::enter});
        waitForKeysUp({scan::up, scan::down});
        drawScreen(row);
        redrawPending = false;
        installKeyboard();
    }

    // Saving replaces files of the data directory, so the browse position
    // ends with the visit.
    closeDirectorySearch();
    saveOptions();
    const int16_t mode = 1;
    delayFile(mode);
}

}  // namespace volmark
