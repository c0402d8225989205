#include "shell/startup.hpp"

#include "display/keyboard.hpp"
#include "display/palette.hpp"
#include "display/raster.hpp"
#include "platform/platform.hpp"
#include "settings/settings_files.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/main_menu.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

void startUp(const std::string& dataFolder) {
    // Pages, bank slots and players: zero-filled storage that lives for the
    // whole run (static, so there is no allocation that could fail).
    resetState();
    dataPath = dataFolder;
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
