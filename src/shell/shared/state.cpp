/*
 * Puts the shared variables back by assignment, then has the modules that keep their own state
 * reset it.
 */
#include "shell/shared/state.hpp"

#include "display/keyboard.hpp"
#include "platform/directory_search.hpp"
#include "platform/file_services.hpp"
#include "shell/shared/random.hpp"

namespace volmark {

void resetState() {
    backPage = Page{};
    terrainPage = Page{};
    // Banks and frame indexes go through one pointer type; a slot missing from this list would
    // keep its last contents.
    for (SpriteBank* bank : {&gunBank, &blastBank, &blastIndex, &tileBank, &tileIndex,
                             &markerBank, &markerIndex, &aimSprite}) {
        *bank = {0};
    }
    players = {};
    lastPlayer = 0;
    currentPlayer = 0;
    terrainType = groundColour = backgroundColour = projectileColour = surfaceColour = 0;
    tileFile.clear();
    delayScale = 0;
    dataPath.clear();
    paletteName.clear();
    resetKeyboard();
    resetRandom();
    resetFileServices();
    closeDirectorySearch();
}

}  // namespace volmark
