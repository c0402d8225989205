/*
 * Runs loadOptions, saveOptions and delayFile against real files in the test's data directory.
 * Tests of reading write raw bytes, load them and compare the globals; tests of writing set the
 * globals, save and compare the bytes on disk or load them again. The six option globals are
 * handled as one OptionValues, taken by held and set by hold, while delayScale stands alone. Input
 * or files that cannot be used must end in a fatal stop, which expectStop checks by its message.
 * Both files are found through dataPath, so a test can point it at a folder that does not exist.
 */
#include "settings/settings_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/item_reader.hpp"
#include "settings/settings_text.hpp"
#include "settings_test_support.hpp"
#include "shell/shared/fatal.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

class SettingsFilesTest : public testing::SettingsTest {
protected:
    // The initialisation goes by position, in the order the items have in options.cfg. Exchanging
    // two of the colours here would still compile.
    OptionValues held() const {
        return {terrainType, groundColour, backgroundColour, tileFile, projectileColour, surfaceColour};
    }
    void hold(const OptionValues& v) {
        terrainType = v.terrainType;
        groundColour = v.groundColour;
        backgroundColour = v.backgroundColour;
        tileFile = v.tileFile;
        projectileColour = v.projectileColour;
        surfaceColour = v.surfaceColour;
    }
};

}  // namespace

// Readable failures: the six values as the file would hold them.
void PrintTo(const OptionValues& values, std::ostream* out) { *out << optionsLine(values); }

namespace {

// The five numbers all differ, so a reader that mixed up two items would fail the comparison.
const OptionValues grass{1, 22, 0, "GRASS.PUT", 15, 4};

// A comma, CR, LF or CR LF ends an item. A space also ends a number but not a name, so "1 22 0
// GRASS.PUT, 15 4" gives six items only because a comma follows the name. Spaces around an
// unquoted name are dropped, and whatever follows the sixth item is ignored.
TEST_F(SettingsFilesTest, EveryFormOfTheSameSettingsReadsTheSame) {
    const std::pair<const char*, std::string> forms[] = {
        {"canonical", " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n"},
        {"one per line", " 1 \r\n 22 \r\n 0 \r\nGRASS.PUT\r\n 15 \r\n 4 \r\n"},
        {"extra spaces", "    1    ,   22   ,0     ,   GRASS.PUT,15,  4    \r\n"},
        {"quoted name", " 1 , 22 , 0 , \"GRASS.PUT\"  , 15 , 4 \r\n"},
        {"trailing spaces in name", " 1 , 22 , 0 ,GRASS.PUT     , 15 , 4 \r\n"},
        {"more than six items", " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 , 99 ,junk\r\nsecond line\r\n"},
        {"no line end", " 1 , 22 , 0 ,GRASS.PUT, 15 , 4"},
        {"no line end after a space", " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 "},
        {"numbers split by spaces only", "1 22 0 GRASS.PUT, 15 4\r\n"},
        // As a text editor writes them: lines ended by LF alone (or CR alone).
        {"editor line", "1,22,0,GRASS.PUT,15,4\n"},
        {"editor, one per line", "1\n22\n0\nGRASS.PUT\n15\n4\n"},
        {"editor, one per line with spaces", " 1 \n 22 \n 0 \nGRASS.PUT  \n 15 \n 4 \n"},
        {"editor, quoted name on its own line", "1\n22\n0\n\"GRASS.PUT\"\n15\n4\n"},
        {"editor, line ends mixed", "1\r\n22\n0\rGRASS.PUT\n15\r\n4"},
    };
    for (const auto& [form, bytes] : forms) {
        // Without the reset, the values loaded from the previous form would let a load that
        // changes nothing pass. dataPath is set after it, so that loadOptions looks in this test's
        // directory.
        resetState();
        dataPath = dataDir().string() + "/";
        writeDataFile("options.cfg", bytes);
        loadOptions();
        EXPECT_EQ(held(), grass) << form;
    }
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The empty item between two
// commas is a valid name and must replace the stale one.
TEST_F(SettingsFilesTest, ReadsEmptyNamesNegativesAndRoundsFractions) {
    writeDataFile("options.cfg", " 0 ,-5 ,-32768 ,, 2.5 , 3.5 \r\n");
    tileFile = "stale.put";
    loadOptions();
    EXPECT_EQ(held(), (OptionValues{0, -5, -32768, "", 2, 4}));
}

// Numbers in options.cfg have 16 bits: 40000 is above 32767, and -32769 is one below the lowest
// value. An empty item is allowed for the name but not for a number.
TEST_F(SettingsFilesTest, MalformedOptionsStop) {
    const std::pair<std::string, std::string_view> cases[] = {
        {" 1 , 22 , 0 ,GRASS.PUT, 15 \r\n", message::pastEnd},  // five items
        {"", message::pastEnd},
        {" 1 , 40000 , 0 ,GRASS.PUT, 15 , 4 \r\n", message::overflow},
        {" 1 , 22 , 0 ,GRASS.PUT, 15 ,-32769 \r\n", message::overflow},
        {" 1 , abc , 0 ,GRASS.PUT, 15 , 4 \r\n", message::badSettingsNumber},
        {" 1 , 1x2 , 0 ,GRASS.PUT, 15 , 4 \r\n", message::badSettingsNumber},
        {" 1 , --3 , 0 ,GRASS.PUT, 15 , 4 \r\n", message::badSettingsNumber},
        {" 1 ,, 0 ,GRASS.PUT, 15 , 4 \r\n", message::badSettingsNumber},  // empty number
        // Lines ended by LF alone: an empty line is an empty item, as between
        // two CR LF; the line ends themselves never stand in for a number.
        {"1\n22\n0\nGRASS.PUT\n15\n", message::pastEnd},
        {"1\n\n22\n0\nGRASS.PUT\n15\n4\n", message::badSettingsNumber},
        {"1\nabc\n0\nGRASS.PUT\n15\n4\n", message::badSettingsNumber},
        {"1\n22\n0\nGRASS.PUT\n15\n4x\n", message::badSettingsNumber},
    };
    for (const auto& [bytes, text] : cases) {
        writeDataFile("options.cfg", bytes);
        expectStop(loadOptions, text);
    }
}

TEST_F(SettingsFilesTest, MissingOrUnreadableFilesStop) {
    expectStop(loadOptions, message::fileNotFound);
    // expectStop calls its action without arguments, so delayFile needs a lambda to carry the
    // mode.
    expectStop([] { delayFile(0); }, message::fileNotFound);

    // A folder bearing the file's name exists but cannot be read as a file, which is an access
    // error and not a missing file.
    fs::create_directory(dataDir() / "options.cfg");
    expectStop(loadOptions, message::accessError);

    dataPath = (dataDir() / "missing").string() + "/";
    expectStop(loadOptions, message::pathNotFound);
    expectStop([] { delayFile(0); }, message::pathNotFound);
}

// Mode 0 reads the scale. Unlike the options it has 32 bits, and only the first item counts:
// "20000\n5\n" gives 20000.
TEST_F(SettingsFilesTest, DelayFileReadsAndWritesTheScale) {
    const std::pair<std::string, int32_t> reads[] = {
        {" 1000 \r\n", 1000}, {"1000", 1000}, {"-2147483648\r\n", INT32_MIN}, {" 20000 \r\n 5 \r\n", 20000},
        {"1000\n", 1000}, {" 1000 \n", 1000}, {"1000\r", 1000}, {"20000\n5\n", 20000},
    };
    for (const auto& [bytes, value] : reads) {
        writeDataFile("delay.cfg", bytes);
        delayFile(0);
        EXPECT_EQ(delayScale, value) << bytes;
    }

    // 2147483648 is one above INT32_MAX. A line end at the very start makes the first item empty,
    // and the 1000 after it is not taken instead.
    const std::pair<std::string, std::string_view> stops[] = {
        {" 2147483648 \r\n", message::overflow}, {"2147483648\n", message::overflow},
        {"\n1000\n", message::badSettingsNumber}, {"abc\n", message::badSettingsNumber},
        {"\n", message::badSettingsNumber},
    };
    for (const auto& [bytes, text] : stops) {
        writeDataFile("delay.cfg", bytes);
        expectStop([] { delayFile(0); }, text);
    }

    delayScale = 1000;
    delayFile(1);
    EXPECT_EQ(readDataFile("delay.cfg"), std::string("\x20\x31\x30\x30\x30\x20\x0D\x0A", 8));
    // A minus sign takes the place of the leading space that a positive number gets.
    delayScale = -42;
    int16_t mode = -3;  // every mode but 0 writes
    delayFile(mode);
    EXPECT_EQ(readDataFile("delay.cfg"), "-42 \r\n");
}

TEST_F(SettingsFilesTest, SaveWritesTheCanonicalLine) {
    // The old contents are longer than the new line, so a save that failed to cut the file would
    // leave a tail behind.
    writeDataFile("options.cfg", "old contents that are longer than the new line will be\r\n");
    hold(grass);
    saveOptions();
    EXPECT_EQ(readDataFile("options.cfg"), " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n");
    // The save must leave no helper file beside options.cfg.
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg"}));
}

// Leaving the options screen unchanged writes back what was read, in
// canonical form, and every value of the widths survives the trip.
TEST_F(SettingsFilesTest, WhatIsSavedReadsBackUnchanged) {
    writeDataFile("options.cfg", "  1,22,   0,  GRASS.PUT  ,15 4");
    loadOptions();
    saveOptions();
    EXPECT_EQ(readDataFile("options.cfg"), optionsLine(grass));

    // The numbers reach both ends of the 16-bit range. The last three names hold a comma, outer
    // spaces or a lone LF, which would cut or trim them if they were written without quotes.
    const OptionValues cases[] = {
        {0, 0, 0, "", 0, 0},
        {-32768, 32767, -1, "MY TILE.PUT", -32768, 32767},
        {1, 2, 3, "odd,name .put ", 4, 5},
        {1, 2, 3, " lead.put", 4, 5},
        {1, 2, 3, "two\nlines.put", 4, 5},
    };
    for (const OptionValues& values : cases) {
        hold(values);
        saveOptions();
        // Emptying the globals between save and load means that the values compared below cannot
        // be left over from the first hold.
        hold({});
        loadOptions();
        EXPECT_EQ(held(), values) << values.tileFile;
    }

    for (int32_t scale : {0, 1, -1, 10000, INT32_MAX, INT32_MIN}) {
        delayScale = scale;
        // delayFile(1) writes only over an existing file, and an empty one is enough. The 12345
        // set after it is none of the scales tried, so a read that did nothing would show.
        writeDataFile("delay.cfg", "");
        delayFile(1);
        delayScale = 12345;
        delayFile(0);
        EXPECT_EQ(delayScale, scale);
    }
}

// Saving replaces a file but never creates one, and the failed attempts must leave the directory
// empty.
TEST_F(SettingsFilesTest, SaveNeedsTheOldFile) {
    hold(grass);
    expectStop(saveOptions, message::fileNotFound);
    expectStop([] { delayFile(1); }, message::fileNotFound);
    EXPECT_TRUE(dataDirNames().empty());

    // Loading from a missing folder reports pathNotFound, but saving into one reports
    // fileNotFound, and the folder is not created.
    dataPath = (dataDir() / "missing").string() + "/";
    expectStop(saveOptions, message::fileNotFound);
    EXPECT_FALSE(fs::exists(dataDir() / "missing"));
}

// Renaming a new file over the old one needs write permission on the folder only, so the read-only
// state of the file itself has to stop the save. Afterwards the old bytes must still be there,
// with no extra file beside them.
TEST_F(SettingsFilesTest, ReadOnlyFilesAreNotRewritten) {
    writeDataFile("options.cfg", " 0 , 0 , 0 ,, 0 , 0 \r\n");
    writeDataFile("delay.cfg", " 7 \r\n");
    for (const char* name : {"options.cfg", "delay.cfg"}) {
        fs::permissions(dataDir() / name, fs::perms::owner_read | fs::perms::group_read);
    }
    hold(grass);
    delayScale = 1000;
    expectStop(saveOptions, message::accessError);
    expectStop([] { delayFile(1); }, message::accessError);
    EXPECT_EQ(readDataFile("options.cfg"), " 0 , 0 , 0 ,, 0 , 0 \r\n");
    EXPECT_EQ(readDataFile("delay.cfg"), " 7 \r\n");
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg", "delay.cfg"}));
}

}  // namespace
}  // namespace volmark
