#include "settings/settings_files.hpp"

#include <fstream>
#include <string>

#include "settings/data_files.hpp"
#include "settings/item_reader.hpp"
#include "settings/settings_text.hpp"
#include "shell/state.hpp"

namespace volmark {

namespace {

std::string optionsName() { return dataPath + "options.cfg"; }
std::string delayName() { return dataPath + "delay.cfg"; }

}  // namespace

void loadOptions() {
    std::ifstream file = openForReading(optionsName());
    ItemReader items(file);
    terrainType = items.readInt16();
    groundColour = items.readInt16();
    backgroundColour = items.readInt16();
    tileFile = items.readString();
    projectileColour = items.readInt16();
    surfaceColour = items.readInt16();
}

void saveOptions() {
    OptionValues values{terrainType, groundColour, backgroundColour, tileFile, projectileColour, surfaceColour};
    replaceFile(optionsName(), optionsLine(values));
}

void delayFile(const int16_t& mode) {
    if (mode == 0) {
        std::ifstream file = openForReading(delayName());
        delayScale = ItemReader(file).readInt32();
        return;
    }
    replaceFile(delayName(), delayLine(delayScale));
}

}  // namespace volmark
