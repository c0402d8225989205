/*
 * Carries the shared settings variables to and from two files under dataPath: ItemReader parses
 * what is loaded, and a save replaces the file with one line built in memory. Failed file
 * operations stop the program instead of returning an error.
 */
#include "settings/settings_files.hpp"

#include <istream>
#include <string>

#include "settings/item_reader.hpp"
#include "settings/settings_text.hpp"
#include "shell/shared/file_failure.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

std::string optionsFileName() { return dataPath + "options.cfg"; }
std::string delayFileName() { return dataPath + "delay.cfg"; }

void loadOptions() {
    InputFile file;
    openOrStop(file, optionsFileName());
    std::istream in(&file);
    ItemReader items(in, optionsFileName());
    // Items carry no names, so these reads must keep the order in which optionsLine() writes them.
    terrainType = items.readInt16();
    groundColour = items.readInt16();
    backgroundColour = items.readInt16();
    tileFile = items.readString();
    projectileColour = items.readInt16();
    surfaceColour = items.readInt16();
}

void saveOptions() {
    OptionValues values{terrainType, groundColour, backgroundColour, tileFile, projectileColour, surfaceColour};
    replaceFileOrStop(optionsFileName(), optionsLine(values));
}

void delayFile(const int16_t& mode) {
    if (mode == 0) {
        InputFile file;
        openOrStop(file, delayFileName());
        std::istream in(&file);
        // An item out of range or not a number stops inside readInt32(), before delayScale is
        // assigned.
        delayScale = ItemReader(in, delayFileName()).readInt32();
        return;
    }
    replaceFileOrStop(delayFileName(), delayLine(delayScale));
}

}  // namespace volmark
