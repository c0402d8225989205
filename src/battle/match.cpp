#include "battle/match.hpp"

#include <cmath>

#include "battle/setup_dialog.hpp"
#include "battle/sprite_banks.hpp"
#include "battle/terrain.hpp"
#include "battle/turn_loop.hpp"
#include "display/raster.hpp"
#include "settings/settings_files.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

int16_t chooseFirstPlayer() {
    float r = randomDraw();
    return static_cast<int16_t>(std::floor(r * static_cast<float>(lastPlayer)));
}

void runMatch() {
    setupDialog();
    placeGuns();
    // Settings may have changed in the options screen since the last match.
    loadOptions();
    loadBanks();
    generateTerrain();
    copyToScreen(backPage);
    turnLoop(chooseFirstPlayer());
}

}  // namespace volmark
