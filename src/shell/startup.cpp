#include "shell/startup.hpp"

#include "display/keyboard.hpp"
#include "display/palette.hpp"
#include "display/raster.hpp"
#include "platform/platform.hpp"
#include "settings/settings_files.hpp"
#include "shell/fatal.hpp"
#include "shell/main_menu.hpp"
#include "shell/random.hpp"
#include "shell/state.hpp"

namespace volmark {

void startUp() {
    // Pages, bank slots and players: zero-filled storage that lives for the
    // whole run (static, so there is no allocation that could fail).
    resetState();
    // The data directory "data" below the working directory, with the
    // separator this file system uses.
    dataPath = "./data/";
    const int16_t readMode = 0;
    delayFile(readMode);
    seedRandom(static_cast<float>(platform().secondsSinceMidnight()));
    installKeyboard();
    setGraphicsMode();
    paletteName = "normal.pal";
    loadPalette(dataPath + paletteName);
    mainMenu();
}

}  // namespace volmark
