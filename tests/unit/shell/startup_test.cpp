/*
 * Runs startUp and fatalStop on the headless platform, with the data files and key presses
 * prepared beforehand. A run ends with status 0 through Exit in the menu, or with status 1 through
 * a fatal stop that waits for a key, so the keys must be scripted before the call. What was
 * reached by then is read from the headless screen, palette, clock and console lines, which shows
 * the order of the steps: delay file, graphics mode, palette, menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/keyboard.hpp"
#include "program/data_folder.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/startup.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_text.hpp"

namespace volmark {
namespace {

// Start-up runs in a working directory whose "data" folder is the fixture's.
class StartupTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The working directory belongs to the whole process, so it is kept here for TearDown to
        // put back.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dataDir().parent_path());
    }
    void TearDown() override {
        // Leaves the fixture's folder before the base class tears down, so that the process does
        // not stay inside it.
        std::filesystem::current_path(previous_);
        GameTest::TearDown();
    }
    void writePalette(const std::string& name, uint8_t level) {
        std::string bytes;
        for (int i = 0; i < 256; ++i) {
            // Four bytes for each colour: red, green, blue and a zero. Colour 5 at level 20
            // becomes 5, 20, 58, the value the tests look up. The braces build the string from
            // single characters, so zero bytes are kept.
            bytes += std::string{static_cast<char>(i % 64), static_cast<char>(level), static_cast<char>(63 - i % 64), 0};
        }
        writeDataFile(name, bytes);
    }
    int runStartUp() { return exitStatusOf([] { startUp(defaultDataFolder); }); }

private:
    std::filesystem::path previous_;
};

// The data folder is the one start-up is given, wherever the program runs:
// here from a working folder that has no data/ of its own.
TEST_F(StartupTest, ReadsItsFilesFromTheDataFolderItIsGiven) {
    writeDataFile("delay.cfg", " 10000 \r\n");
    writePalette("normal.pal", 20);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    headless.tapAt(1'000'000, scan::up);
    headless.tapAt(2'000'000, scan::space);
    // The slash at the end is needed because file names are appended directly to dataPath.
    const std::string given = dataDir().string() + "/";
    EXPECT_EQ(exitStatusOf([&] { startUp(given); }), 0) << ::testing::PrintToString(headless.errorLines());
    EXPECT_EQ(dataPath, given);
    EXPECT_EQ(delayScale, 10000);
    EXPECT_EQ(headless.palette()[5], (Rgb6{5, 20, 58}));
}

TEST_F(StartupTest, AMissingDelayFileStopsOnTheTextConsoleBeforeTheKeyTable) {
    // With the palette in place, the delay file is the only thing missing.
    writePalette("normal.pal", 10);
    headless.pressAt(2'000'000, scan::space);
    EXPECT_EQ(runStartUp(), 1);
    EXPECT_EQ(headless.errorLines(), (std::vector<std::string>{"File not found", "Hit any key to return to system"}));
    EXPECT_FALSE(headless.graphicsMode());
    EXPECT_FALSE(headless.capturing());
    EXPECT_GE(headless.now(), 2'000'000);  // the stop waited for the key
}

TEST_F(StartupTest, AMissingDataDirectoryStopsWithPathNotFound) {
    // With the whole folder gone the message names the path, not the file as in the test above.
    std::filesystem::remove_all(dataDir());
    headless.pressAt(1000, scan::space);
    EXPECT_EQ(runStartUp(), 1);
    ASSERT_FALSE(headless.errorLines().empty());
    EXPECT_EQ(headless.errorLines().front(), "Path not found");
    EXPECT_FALSE(headless.graphicsMode());
}

TEST_F(StartupTest, AMissingPaletteStopsAfterGraphicsWithTheKeyTableOff) {
    // A readable delay file lets start-up get as far as graphics mode before the palette fails to
    // load.
    writeDataFile("delay.cfg", " 10000 \r\n");
    headless.pressAt(3'000'000, scan::space);
    EXPECT_EQ(runStartUp(), 1);
    EXPECT_EQ(headless.errorLines().front(), "File not found");
    EXPECT_TRUE(headless.graphicsMode());
    EXPECT_FALSE(headless.capturing());
    EXPECT_FALSE(keyboardInstalled());
    EXPECT_GE(headless.now(), 3'000'000);
    EXPECT_TRUE(headless.frames().empty());
}

TEST_F(StartupTest, ReadsTheDelayLoadsTheNormalPaletteAndOpensTheMenu) {
    writeDataFile("delay.cfg", " 10000 \r\n");
    writePalette("normal.pal", 20);
    // Must be set before the run, since the text checks below read the pixels of the frames.
    headless.keepFramePixels(true);
    // The menu answers keys only through the key table: Up moves to Exit and
    // SPACE chooses it, which ends the program through the credits.
    headless.tapAt(1'000'000, scan::up);
    headless.tapAt(2'000'000, scan::space);
    EXPECT_EQ(runStartUp(), 0);
    EXPECT_EQ(delayScale, 10000);
    EXPECT_EQ(paletteName, "normal.pal");
    EXPECT_EQ(dataPath, "./data/");
    EXPECT_EQ(headless.palette()[5], (Rgb6{5, 20, 58}));

    // Nothing is shown before the menu: the first frame is the menu itself,
    // the second its highlight on Exit after Up.
    ASSERT_EQ(headless.frames().size(), 2u);
    const std::vector<uint8_t>& first = headless.frames()[0].pixels;
    EXPECT_LT(headless.frames()[0].at, 1'000'000);
    EXPECT_EQ(testing::textMismatch(first, {10, 68, "Main menu", 245, 2, 1}), "");
    // Colour 247 marks the chosen item: New game in the first frame, Exit in the second.
    EXPECT_EQ(testing::textMismatch(first, {10, 85, "New game", 247}), "");
    EXPECT_GE(headless.frames()[1].at, 1'000'000);
    EXPECT_EQ(testing::textMismatch(headless.frames()[1].pixels, {10, 115, "Exit", 247}), "");
    EXPECT_FALSE(headless.capturing());
}

class FatalStopTest : public testing::GameTest {};

TEST_F(FatalStopTest, SwitchesTheTableOffShowsTheMessageAndWaitsForAKey) {
    // The key table is switched on first, so that finding it off afterwards is the work of
    // fatalStop.
    installKeyboard();
    headless.pressAt(400'000, 30);
    EXPECT_EQ(exitStatusOf([] { fatalStop("Disk full"); }), 1);
    EXPECT_FALSE(keyboardInstalled());
    EXPECT_EQ(headless.consoleLines(), (std::vector<std::string>{"Disk full", "Hit any key to return to system"}));
    EXPECT_GE(headless.now(), 400'000);
}

TEST_F(FatalStopTest, AHeadlessRunPastItsScriptFailsInsteadOfHanging) {
    // No key is scripted here, so only the time limit can end the wait.
    headless.setTimeLimit(5'000'000);
    EXPECT_THROW(fatalStop("File not found"), HeadlessTimeout);
    // Polling keyDown has to move the headless clock on as well, or this loop would never reach
    // the limit.
    EXPECT_THROW(while (keyDown(scan::space) == 0) {}, HeadlessTimeout);
}

}  // namespace
}  // namespace volmark
