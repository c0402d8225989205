#include "settings/tile_browser.hpp"

#include <sstream>

#include "platform/directory_search.hpp"
#include "settings/item_reader.hpp"
#include "settings/settings_text.hpp"
#include "shell/state.hpp"

namespace volmark {

namespace {

constexpr int16_t ordinaryFiles = 32;

std::string trimmed(const std::string& name) {
    std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Whether "options.cfg" can carry the name: it goes into the file as
// tileFileText() writes it and must come out of the item reader unchanged.
// Line ends and double quotes are refused outright: a line end would break the
// one-line file, and a name holding a quote cannot be quoted.
bool storable(const std::string& name) {
    if (name.empty() || name.find_first_of("\r\n\"") != std::string::npos) {
        return false;
    }
    std::istringstream line(optionsLine(OptionValues{0, 0, 0, name, 0, 0}));
    ItemReader items(line);
    items.readInt16();
    items.readInt16();
    items.readInt16();
    return items.readString() == name;
}

}  // namespace

std::string findFile(const std::string& pattern, const int16_t& attributes) {
    std::string name = pattern.empty() ? findNextFile()
                                       : findFirstFile(pattern, static_cast<uint16_t>(attributes));
    for (; !name.empty(); name = findNextFile()) {
        std::string shown = trimmed(name);
        if (storable(shown)) {
            return shown;
        }
    }
    return {};
}

void nextTileFile() {
    tileFile = findFile("", 0);
    if (tileFile.empty()) {
        tileFile = findFile(dataPath + "*.put", ordinaryFiles);
    }
}

}  // namespace volmark
