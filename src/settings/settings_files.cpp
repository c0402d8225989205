#include "settings/settings_files.hpp"

#include <istream>
#include <string>

#include "settings/item_reader.hpp"
#include "settings/settings_text.hpp"
#include "shell/file_failure.hpp"
#include "shell/state.hpp"

namespace volmark {

namespace {

std::string optionsName() { return dataPath + "options.cfg"; }
std::string delayName() { return dataPath + "delay.cfg"; }

}  // namespace

void loadOptions() {
    InputFile file;
    openOrStop(file, optionsName());
    std::istream in(&file);
    ItemReader items(in);
    terrainType = items.readInt16();
    groundColour = items.readInt16();
    backgroundColour = items.readInt16();
    tileFile = items.readString();
    projectileColour = items.readInt16();
    surfaceColour = items.readInt16();
}

void saveOptions() {
    OptionValues values{terrainType, groundColour, backgroundColour, tileFile, projectileColour, surfaceColour};
    replaceFileOrStop(optionsName(), optionsLine(values));
}

void delayFile(const int16_t& mode) {
    if (mode == 0) {
        InputFile file;
        openOrStop(file, delayName());
        std::istream in(&file);
        delayScale = ItemReader(in).readInt32();
        return;
    }
    replaceFileOrStop(delayName(), delayLine(delayScale));
}

}  // namespace volmark
