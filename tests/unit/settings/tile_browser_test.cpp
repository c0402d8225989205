#include "settings/tile_browser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/shipped_data.hpp"
#include "platform/directory_search.hpp"
#include "settings/settings_files.hpp"
#include "settings_test_support.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

class TileBrowserTest : public testing::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        closeDirectorySearch();
    }
    void TearDown() override {
        closeDirectorySearch();
        SettingsTest::TearDown();
    }

    // Every name findFile gives for the pattern, first to last.
    std::vector<std::string> browse(const std::string& name, int16_t attributes = 32) {
        std::vector<std::string> names;
        for (std::string found = findFile(dataPath + name, attributes); !found.empty(); found = findFile("", 0)) {
            names.push_back(found);
        }
        return names;
    }
    std::vector<std::string> steps(int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            nextTileFile();
            names.push_back(tileFile);
        }
        return names;
    }
};

TEST_F(TileBrowserTest, StepsThroughTheTileFilesAndStartsAgain) {
    for (const char* name : {"b.PUT", "A.put", "c.Put", ".e.put", "x.txt"}) {
        writeDataFile(name, "x");
    }
    fs::create_directory(dataDir() / "d.put");
    // No search open: the first step takes the first file.
    EXPECT_EQ(steps(5), (std::vector<std::string>{"A.put", "b.PUT", "c.Put", "A.put", "b.PUT"}));

    // An open search of another pattern is simply continued.
    EXPECT_EQ(findFile(dataPath + "*.txt", 32), "x.txt");
    EXPECT_EQ(steps(2), (std::vector<std::string>{"A.put", "b.PUT"}));

    // The attribute word reaches the directory search.
    EXPECT_EQ(browse("d.*", 16), (std::vector<std::string>{"d.put"}));
}

TEST_F(TileBrowserTest, FindsTheShippedTilesWhateverTheirCase) {
    dataPath = testing::shippedDataDir().string() + "/";
    std::vector<std::string> shipped = testing::tileFileNames();
    ASSERT_FALSE(shipped.empty());
    shipped.push_back(shipped.front());  // after the last comes the first
    EXPECT_EQ(steps(static_cast<int>(shipped.size())), shipped);
}

TEST_F(TileBrowserTest, NoTileFilesLeaveTheNameEmpty) {
    writeDataFile("x.txt", "x");
    tileFile = "GRASS.PUT";
    EXPECT_EQ(steps(2), (std::vector<std::string>{"", ""}));
    dataPath = (dataDir() / "missing").string() + "/";
    EXPECT_EQ(steps(1), (std::vector<std::string>{""}));
}

// Names come whole, never cut to eight and three; a name with spaces around
// it is passed over, since the name without them is another file (or none)
// and the next match could not load it, and so is one a match refuses.
TEST_F(TileBrowserTest, NamesComeWholeAndOnlyNamesAMatchCanLoad) {
    const std::string longName = "a ground tile with a long name.put";
    writeDataFile(longName, "x");
    writeDataFile("  padded.put", "x");
    writeDataFile("trailing.put ", "x");
    writeDataFile("   ", "x");
    writeDataFile("back\\slash.put", "x");
    writeDataFile("drive:colon.put", "x");
    EXPECT_EQ(browse("*"), (std::vector<std::string>{longName}));
}

// Only names that options.cfg carries and gives back unchanged are offered,
// so a saved choice is always the choice read at the next match.
TEST_F(TileBrowserTest, PassesOverNamesTheSettingsFileCannotHold) {
    const std::vector<std::string> kept = {"a,b.put", "my tile.put", "plain.put", "\xe9t\xe9.put"};
    for (const std::string& name : kept) {
        writeDataFile(name, "x");
    }
    for (const char* name : {"q\"uote.put", "\"lead.put", "cr\r.put", "lf\n.put"}) {
        writeDataFile(name, "x");
    }
    EXPECT_EQ(browse("*.put"), kept);

    writeDataFile("options.cfg", " 0 , 1 , 1 ,, 1 , 1 \r\n");
    for (const std::string& name : kept) {
        tileFile = name;
        saveOptions();
        tileFile.clear();
        loadOptions();
        EXPECT_EQ(tileFile, name);
    }
}

}  // namespace
}  // namespace volmark
