#pragma once
// A fresh game with its data directory, plus the check that an action ends
// the program through the fatal stop with a given message.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "display/keyboard.hpp"
#include "support/game_fixture.hpp"

namespace volmark::testing {

class SettingsTest : public GameTest {
protected:
    // Runs the action with a key press scripted for "Hit any key", and
    // expects it to show exactly the message and end with status 1.
    template <typename Action>
    void expectStop(Action action, std::string_view text) {
        std::size_t before = headless.errorLines().size();
        headless.pressAt(headless.now() + 1000, static_cast<uint8_t>(scan::space));
        EXPECT_EQ(exitStatusOf(action), 1) << text;
        const auto& lines = headless.errorLines();
        ASSERT_EQ(lines.size(), before + 2) << text;
        EXPECT_EQ(lines[before], text);
        EXPECT_EQ(lines[before + 1], "Hit any key to return to system");
    }

    std::string readDataFile(const std::string& name) const {
        std::ifstream file(dataDir() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // The names in the data directory, hidden ones included.
    std::set<std::string> dataDirNames() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

}  // namespace volmark::testing
