#include "settings/options_screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "display/keyboard.hpp"
#include "display/page.hpp"
#include "display/raster.hpp"
#include "platform/directory_search.hpp"
#include "settings/settings_files.hpp"
#include "settings/settings_test_support.hpp"
#include "shell/shared/fatal.hpp"
#include "support/screen_text.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;
using testing::TextAt;
using testing::textMismatch;

constexpr uint8_t up = scan::up, down = scan::down, space = scan::space, enter = scan::enter;
constexpr int selected = 247, plain = 240;

// One visit to the options screen, played from a key script, with the key
// table on as the main menu leaves it. Every chord of keys is pressed
// together, held 50 ms and released together, 100 ms after the one before.
class OptionsScreenTest : public testing::SettingsTest {
protected:
    // Keys pressed "together" reach the screen in one pass: a pass reads
    // Down, Up, SPACE and ENTER one key poll (10 us) apart, so each key goes
    // down that much after the one read before it, and a pass that sees any
    // of them sees them all.
    void pressTogether(int64_t at, uint8_t key) {
        const int64_t step = HeadlessPlatform::pollStepMicroseconds;
        headless.pressAt(at + (key == up ? step : key == space ? 2 * step : key == enter ? 3 * step : 0), key);
    }

    void SetUp() override {
        SettingsTest::SetUp();
        closeDirectorySearch();
        installKeyboard();
        headless.keepFramePixels(true);
        headless.setTimeLimit(30'000'000);
        writeDataFile("options.cfg", " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n");
        writeDataFile("delay.cfg", " 10000 \r\n");
        delayScale = 10000;
    }
    void TearDown() override {
        closeDirectorySearch();
        SettingsTest::TearDown();
    }

    void chord(std::initializer_list<uint8_t> keys, int64_t hold = 50'000) {
        for (uint8_t key : keys) {
            pressTogether(next_, key);
        }
        for (uint8_t key : keys) {
            headless.releaseAt(next_ + hold, key);
        }
        next_ += hold + 50'000;
    }
    void press(uint8_t key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            chord({key});
        }
    }
    // From the given row down to Done, which SPACE chooses.
    void leaveFrom(int row) {
        press(down, 8 - row);
        press(space);
    }
    void visit() {
        firstFrame_ = headless.frames().size();
        optionsScreen();
    }
    // The number of pictures the visit showed, and the one after the nth
    // chord of the visit (0 is the picture on entry).
    std::size_t framesShown() const { return headless.frames().size() - firstFrame_; }
    const std::vector<uint8_t>& shown(std::size_t n) const { return headless.frames().at(firstFrame_ + n).pixels; }

    // Row r's text as drawn when the row is highlighted or not.
    static TextAt row(int r, std::string_view text, bool highlighted) {
        return {10, 70 + 10 * r, text, highlighted ? selected : plain};
    }

    // Plays the script to its end, where saving fails, and expects the stop
    // with the message; a key after the script answers "Hit any key".
    void expectStopAtDone(std::string_view text) {
        headless.pressAt(next_ + 100'000, space);
        EXPECT_EQ(exitStatusOf([this] { visit(); }), 1);
        const auto& lines = headless.errorLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], text);
        EXPECT_EQ(lines[1], "Hit any key to return to system");
    }

    int64_t next_ = 100'000;
    std::size_t firstFrame_ = 0;
};

// Whether every pixel of rows `top` to 199 outside the texts and boxes is 0.
bool onlyTheseDrawn(const std::vector<uint8_t>& picture, int top, const std::vector<TextAt>& texts,
                    const std::vector<std::array<int, 4>>& boxes) {
    std::vector<bool> covered(pageBytes, false);
    auto cover = [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2 && y < pageHeight; ++y) {
            for (int x = x1; x <= x2 && x < pageWidth; ++x) {
                covered[static_cast<std::size_t>(y * pageWidth + x)] = true;
            }
        }
    };
    for (const TextAt& t : texts) {
        cover(t.x + 1, t.y, t.x + static_cast<int>(t.text.size()) * 8 * t.xScale, t.y + 9 * t.yScale);
    }
    for (const auto& b : boxes) {
        cover(b[0], b[1], b[2], b[3]);
    }
    for (int i = top * pageWidth; i < pageBytes; ++i) {
        if (!covered[static_cast<std::size_t>(i)] && picture[static_cast<std::size_t>(i)] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(OptionsScreenTest, DrawsTheScreenBelowTheTitleHeader) {
    writeDataFile("options.cfg", " 5 , 15 ,-3 ,GRASS.PUT, 256 , 4 \r\n");
    writeDataFile("delay.cfg", "-1000 \r\n");
    delayFile(0);
    clearPage(backPage, 9);  // stands for the title header and whatever was below it
    press(up);
    press(space);
    visit();

    ASSERT_EQ(framesShown(), 3u);
    const std::vector<uint8_t>& picture = shown(0);
    EXPECT_TRUE(testing::regionIs(picture, 0, 0, 319, 64, 9)) << "the title header stays";
    const std::vector<TextAt> texts = {
        {10, 65, "Options", selected, 2, 1},
        row(1, "Terrain type: ", true),  // 5 has no label
        row(2, "Ground color:  15", false),
        row(3, "Background color: -3", false),
        row(4, "Ground tile file: GRASS.PUT", false),
        row(5, "Projectile color:  256", false),
        row(6, "Surface color:  4", false),
        row(7, "Delay: -1000", false),
        row(8, "Done", false),
        {10, 161, "SPACE changes color with 1", 98},
        {10, 171, "and delay with +1000", 98},
        {10, 181, "ENTER changes color with 10", 98},
        {10, 191, "and delay with -1000", 98},
    };
    for (const TextAt& text : texts) {
        EXPECT_EQ(textMismatch(picture, text), "");
    }
    // Swatches in the low 8 bits of their colours: -3 paints 253, 256 paints 0.
    EXPECT_TRUE(testing::regionIs(picture, 250, 93, 255, 97, 15));
    EXPECT_TRUE(testing::regionIs(picture, 250, 103, 255, 107, 253));
    EXPECT_TRUE(testing::regionIs(picture, 250, 123, 255, 127, 0));
    EXPECT_TRUE(testing::regionIs(picture, 250, 133, 255, 137, 4));
    EXPECT_TRUE(onlyTheseDrawn(picture, 65, texts, {{250, 93, 255, 97}, {250, 103, 255, 107}, {250, 133, 255, 137}}));

    // Up on Terrain type highlights Done.
    EXPECT_EQ(textMismatch(shown(1), row(1, "Terrain type: ", false)), "");
    EXPECT_EQ(textMismatch(shown(1), row(8, "Done", true)), "");
}

// One chord of keys on one row, and what the row holds and shows after it.
struct Edit {
    const char* name;
    const char* options;  // "options.cfg" on entry
    int32_t delay;        // delayScale on entry
    int row;
    std::vector<uint8_t> keys;
    const char* text;           // the row as shown after the chord
    int32_t (*value)();         // the edited setting
    int32_t expected;
};

void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

const char* const usual = " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n";
int32_t terrain() { return terrainType; }
int32_t ground() { return groundColour; }
int32_t background() { return backgroundColour; }
int32_t projectile() { return projectileColour; }
int32_t surface() { return surfaceColour; }
int32_t delay() { return delayScale; }
constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();

const Edit edits[] = {
    {"SpaceOnTerrainFiveGivesSingleColor", " 5 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n", 0, 1, {space},
     "Terrain type: Single color", terrain, 0},
    {"EnterOnSingleColorGivesTile", " 0 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n", 0, 1, {enter}, "Terrain type: Tile",
     terrain, 1},
    {"SpaceOnTileGivesSingleColor", usual, 0, 1, {space}, "Terrain type: Single color", terrain, 0},
    {"TerrainMinusOneGivesSingleColor", "-1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n", 0, 1, {space},
     "Terrain type: Single color", terrain, 0},
    {"BothArrowsCancel", usual, 0, 1, {up, down, space}, "Terrain type: Single color", terrain, 0},
    {"SpaceOnColour256Gives1", " 1 , 256 , 0 ,GRASS.PUT, 15 , 4 \r\n", 0, 2, {space}, "Ground color:  1", ground,
     1},
    {"EnterOnColour250Gives1", " 1 , 250 , 0 ,GRASS.PUT, 15 , 4 \r\n", 0, 2, {enter}, "Ground color:  1", ground,
     1},
    {"EnterOnColour246Gives256", " 1 , 246 , 0 ,GRASS.PUT, 15 , 4 \r\n", 0, 2, {enter}, "Ground color:  256",
     ground, 256},
    {"SpaceAndEnterAddTenToAColour", " 1 , 22 , 5 ,GRASS.PUT, 15 , 4 \r\n", 0, 3, {space, enter},
     "Background color:  15", background, 15},
    {"StoredMinusThreeBecomesMinusTwo", " 1 , 22 , 0 ,GRASS.PUT,-3 , 4 \r\n", 0, 5, {space},
     "Projectile color: -2", projectile, -2},
    {"TopOfSixteenBitsGoesTo1", " 1 , 22 , 0 ,GRASS.PUT, 15 , 32767 \r\n", 0, 6, {space}, "Surface color:  1",
     surface, 1},
    {"SpaceRaisesTheDelay", usual, 0, 7, {space}, "Delay:  1000", delay, 1000},
    {"EnterOnDelayZeroGoesNegative", usual, 0, 7, {enter}, "Delay: -1000", delay, -1000},
    {"SpaceAndEnterLowerTheDelay", usual, 10000, 7, {space, enter}, "Delay:  9000", delay, 9000},
    {"DelayStopsAtTheTop", usual, int32Max - 999, 7, {space}, "Delay:  2147483647", delay, int32Max},
    {"DelayStopsAtTheBottom", usual, int32Min + 999, 7, {enter}, "Delay: -2147483648", delay, int32Min},
};

class OptionsEditTest : public OptionsScreenTest, public ::testing::WithParamInterface<Edit> {};

TEST_P(OptionsEditTest, ChangesTheRowShowsItAndSavesIt) {
    const Edit& edit = GetParam();
    writeDataFile("options.cfg", edit.options);
    delayScale = edit.delay;
    press(down, edit.row - 1);
    for (uint8_t key : edit.keys) {
        pressTogether(next_, key);
        headless.releaseAt(next_ + 50'000, key);
    }
    next_ += 100'000;
    leaveFrom(edit.row);
    visit();

    EXPECT_EQ(textMismatch(shown(static_cast<std::size_t>(edit.row)), row(edit.row, edit.text, true)), "");
    EXPECT_EQ(edit.value(), edit.expected) << "in memory";
    loadOptions();
    delayFile(0);
    EXPECT_EQ(edit.value(), edit.expected) << "read back from the files";
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionsEditTest, ::testing::ValuesIn(edits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsScreenTest, RowsWrapAndAnArrowOffTheEndAppliesNothing) {
    press(up);                 // 1: Done
    chord({down, space});      // 2: past Done to Terrain type, no change, no leaving
    chord({up, space});        // 3: before Terrain type to Done, no leaving
    chord({up, down, space});  // 4: arrows cancel on Done: leaves
    visit();

    ASSERT_EQ(framesShown(), 5u);
    EXPECT_EQ(textMismatch(shown(2), row(1, "Terrain type: Tile", true)), "");
    EXPECT_EQ(textMismatch(shown(2), row(8, "Done", false)), "");
    EXPECT_EQ(textMismatch(shown(3), row(8, "Done", true)), "");
    EXPECT_EQ(terrainType, 1);
    EXPECT_EQ(readDataFile("options.cfg"), " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n");
}

TEST_F(OptionsScreenTest, AHeldKeyChangesOnceAndShowsWhenReleased) {
    press(down);
    const int64_t released = next_ + 1'000'000;
    chord({space}, 1'000'000);  // held for a second on Ground color
    leaveFrom(2);
    visit();

    ASSERT_EQ(framesShown(), 10u);  // entry, Down, the change, six steps to Done and out
    EXPECT_GE(headless.frames()[firstFrame_ + 2].at, released);
    EXPECT_EQ(textMismatch(shown(2), row(2, "Ground color:  23", true)), "");
    EXPECT_EQ(groundColour, 23);
}

TEST_F(OptionsScreenTest, WaitsForSpaceAndEnterBeforeTheArrows) {
    // Down and SPACE together on Ground color; SPACE comes up and goes down
    // again while Down is still held. The second SPACE is a new press: the
    // screen waited for it to come up, then only for Down.
    const int64_t t = next_;
    pressTogether(t, down);
    pressTogether(t, space);
    headless.releaseAt(t + 50'000, space);
    headless.pressAt(t + 100'000, space);
    headless.releaseAt(t + 150'000, down);
    headless.releaseAt(t + 200'000, space);
    next_ = t + 300'000;
    leaveFrom(2);
    visit();

    EXPECT_EQ(framesShown(), 10u);  // entry, the two changes, seven steps to Done and out
    EXPECT_EQ(textMismatch(shown(1), row(2, "Ground color:  23", true)), "");
    EXPECT_EQ(textMismatch(shown(2), row(2, "Ground color:  24", true)), "");
    EXPECT_EQ(groundColour, 24);
}

TEST_F(OptionsScreenTest, WaitsForSpaceToComeUpOnEntry) {
    // SPACE still held from choosing "Options" in the menu changes nothing.
    headless.pressAt(0, space);
    headless.releaseAt(next_, space);
    next_ += 100'000;
    press(up);
    press(space);
    visit();

    EXPECT_GE(headless.frames()[firstFrame_].at, next_ - 300'000);
    EXPECT_EQ(terrainType, 1);
}

TEST_F(OptionsScreenTest, TheFirstRedrawSwitchesTheKeyTableOn) {
    removeKeyboard();
    press(up);
    press(space);
    visit();
    EXPECT_TRUE(headless.capturing());
    EXPECT_EQ(framesShown(), 3u);
}

TEST_F(OptionsScreenTest, BrowsesTheTileFilesAndSavesBothFiles) {
    for (const char* name : {"b.PUT", "A.put", "c.Put", ".e.put", "x.txt"}) {
        writeDataFile(name, "x");
    }
    fs::create_directory(dataDir() / "d.put");
    writeDataFile("options.cfg", " 0 , 22 , 0 ,, 15 , 4 \r\n");
    press(down, 3);
    press(space, 4);
    press(down, 3);
    press(enter);                                   // delay 10000 -> 9000
    press(down);
    const int64_t released = next_ + 500'000;
    chord({enter}, 500'000);                        // Done, with ENTER held
    visit();

    EXPECT_EQ(textMismatch(shown(0), row(4, "Ground tile file: A.put", false)), "");
    const char* const names[] = {"b.PUT", "c.Put", "A.put", "b.PUT"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(textMismatch(shown(4 + i), row(4, std::string("Ground tile file: ") + names[i], true)), "");
    }
    EXPECT_GE(headless.now(), released) << "leaves only once every key is up";
    EXPECT_EQ(readDataFile("options.cfg"), " 0 , 22 , 0 ,b.PUT, 15 , 4 \r\n");
    EXPECT_EQ(readDataFile("delay.cfg"), " 9000 \r\n");
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{".e.put", "A.put", "b.PUT", "c.Put", "d.put", "delay.cfg",
                                                     "options.cfg", "x.txt"}));

    // Leaving closed the search: with a name read on entry, the first press
    // starts from the first file again.
    press(down, 3);
    press(space);
    leaveFrom(4);
    visit();
    EXPECT_EQ(textMismatch(shown(4), row(4, "Ground tile file: A.put", true)), "");
    EXPECT_EQ(readDataFile("options.cfg"), " 0 , 22 , 0 ,A.put, 15 , 4 \r\n");
}

TEST_F(OptionsScreenTest, NoTileFilesShowAndSaveAnEmptyName) {
    writeDataFile("options.cfg", " 1 , 22 , 0 ,, 15 , 4 \r\n");
    press(down, 3);
    press(space);
    leaveFrom(4);
    visit();
    EXPECT_EQ(textMismatch(shown(0), row(4, "Ground tile file: ", false)), "");
    EXPECT_TRUE(testing::regionIs(shown(4), 10 + 18 * 8 + 1, 110, 319, 119, 0));
    EXPECT_EQ(readDataFile("options.cfg"), " 1 , 22 , 0 ,, 15 , 4 \r\n");
}

TEST_F(OptionsScreenTest, AFailedSaveStopsAndKeepsTheOldFile) {
    const std::string before = readDataFile("options.cfg");
    fs::permissions(dataDir() / "options.cfg", fs::perms::owner_read);
    press(space);
    press(up);
    press(space);
    expectStopAtDone(message::accessError);
    EXPECT_EQ(readDataFile("options.cfg"), before);
    EXPECT_EQ(readDataFile("delay.cfg"), " 10000 \r\n");
}

TEST_F(OptionsScreenTest, AMissingSettingsFileStopsOnEntry) {
    fs::remove(dataDir() / "options.cfg");
    expectStop(optionsScreen, message::fileNotFound);
}

}  // namespace
}  // namespace volmark
