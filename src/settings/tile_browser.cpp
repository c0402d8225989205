#include "settings/tile_browser.hpp"

#include <sstream>

#include "platform/directory_search.hpp"
#include "platform/file_services.hpp"
#include "settings/item_reader.hpp"
#include "settings/settings_text.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr int16_t ordinaryFiles = fileAttribute::archive;

// Whether the name can be offered: a match must load exactly this file, so
// it has to be a bare name with no spaces before or after it (removing them
// would name another file, most likely none), and "options.cfg" must carry
// it: it goes into the file as tileFileText() writes it and must come out of
// the item reader unchanged. Line ends and double quotes are refused
// outright: a line end would break the one-line file, and a name holding a
// quote cannot be quoted.
bool offerable(const std::string& name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || !isBareFileName(name) ||
        name.find_first_of("\r\n\"") != std::string::npos) {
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
        if (offerable(name)) {
            return name;
        }
    }
    return {};
}

std::string firstTileFile() { return findFile(dataPath + "*.put", ordinaryFiles); }

void nextTileFile() {
    tileFile = findFile("", 0);
    if (tileFile.empty()) {
        tileFile = firstTileFile();
    }
}

}  // namespace volmark
