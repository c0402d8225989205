// The line beside a fatal stop that comes from a file: "volmark: PATH: REASON"
// on standard error, with the path as the game opened it, for the settings
// files, the palettes, the image files and the tile file setting. The stop's
// own screen stays as it is (expectStop checks its two lines).

#include "shell/shared/file_failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "assets/shipped_data.hpp"
#include "battle/sprite_banks.hpp"
#include "display/palette.hpp"
#include "settings/settings_files.hpp"
#include "settings/settings_test_support.hpp"
#include "shell/shared/fatal.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

// An image file holding one 8x1 image: the header with 12 data bytes, the
// width word 64 (8 pixels), the height 1, eight pixels.
const std::string oneImageFile("\xFD\0\0\0\0\x0C\0\x40\0\x01\0\0\0\0\0\0\0\0\0", 19);

std::ptrdiff_t diskFullWrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

class FileFailureLine : public testing::SettingsTest {
protected:
    // Runs the stopping action and returns what it wrote to standard error;
    // the reason its ProgramExit carried is left in stopReason.
    std::string stderrOfStop(const std::function<void()>& action, std::string_view message) {
        stopReason = "(no stop)";
        ::testing::internal::CaptureStderr();
        expectStop([&] {
            try {
                action();
            } catch (const ProgramExit& exit) {
                stopReason = exit.reason;
                throw;
            }
        }, message);
        return ::testing::internal::GetCapturedStderr();
    }
    std::string stopReason;

    void copyShippedData() {
        for (const auto& entry : fs::directory_iterator(testing::shippedDataDir())) {
            fs::copy_file(entry.path(), dataDir() / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
    }

    // The shipped options with the tile file setting replaced.
    void useTileFile(const std::string& name) { writeDataFile("options.cfg", "0,22,0," + name + ",15,4\r\n"); }
};

struct LineCase {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> action;
    std::string_view message;
    std::string file;    // below the data folder
    std::string reason;  // what follows "PATH: "
};

TEST_F(FileFailureLine, NamesTheFileAndWhyForEveryKindOfStop) {
    const LineCase cases[] = {
        {"missing palette", [] {}, [] { loadPalette(dataPath + "normal.pal"); },
         message::fileNotFound, "normal.pal", "no such file"},
        {"palette in a missing folder", [] {}, [] { loadPalette(dataPath + "gone/normal.pal"); },
         message::pathNotFound, "gone/normal.pal", "no such folder"},
        {"folder for an image file", [this] { fs::create_directory(dataDir() / "1.gfx"); },
         [] { loadBank(dataPath + "1.gfx", gunBank); }, message::accessError, "1.gfx", "a folder, not a file"},
        {"read-only options", [this] {
             writeDataFile("options.cfg", "0,22,0,GRASS.PUT,15,4\r\n");
             fs::permissions(dataDir() / "options.cfg", fs::perms::owner_read);
         }, [] { saveOptions(); }, message::accessError, "options.cfg", "read-only"},
        {"disk full on save", [this] {
             writeDataFile("delay.cfg", "10000\r\n");
             setLowLevelWrite(diskFullWrite);
         }, [] { delayFile(1); }, message::diskFull, "delay.cfg", "no space left on device"},
        {"options cut short", [this] { writeDataFile("options.cfg", "0,22,0\r\n"); },
         [] { loadOptions(); }, message::pastEnd, "options.cfg", "file too short (item 4 missing)"},
        {"letters for a colour", [this] { writeDataFile("options.cfg", "0,green,0,A.PUT,1,2\r\n"); },
         [] { loadOptions(); }, message::badSettingsNumber, "options.cfg", "item 2 is no number: \"green\""},
        {"delay beyond 32 bits", [this] { writeDataFile("delay.cfg", "99999999999\r\n"); },
         [] { delayFile(0); }, message::overflow, "delay.cfg", "item 1 is out of range: 99999999999"},
        // Bytes that cannot be seen are escaped, so nothing hides in the
        // line and nothing in it steers the terminal.
        {"control codes escaped", [this] { writeDataFile("options.cfg", "0,\x1b[2J,0\r\n"); },
         [] { loadOptions(); }, message::badSettingsNumber, "options.cfg", "item 2 is no number: \"\\x1B[2J\""},
        {"byte-order mark named", [this] { writeDataFile("delay.cfg", "\xEF\xBB\xBF" "10000\r\n"); },
         [] { delayFile(0); }, message::badSettingsNumber, "delay.cfg",
         "item 1 is no number: \"\\xEF\\xBB\\xBF10000\" (\\xEF\\xBB\\xBF is a byte-order mark; save the file without one)"},
        {"no-break space, tab, quote and backslash escaped", [this] {
             writeDataFile("options.cfg", "0,1\xC2\xA0\t\"\\,0\r\n");
         }, [] { loadOptions(); }, message::badSettingsNumber, "options.cfg",
         "item 2 is no number: \"1\\xC2\\xA0\\x09\\\"\\\\\""},
        {"image file of 8 bytes", [this] { writeDataFile("2.gfx", std::string(8, '\0')); },
         [] { loadBank(dataPath + "2.gfx", blastBank); }, message::subscript, "2.gfx", "file too short"},
        {"guns file of one image", [this] {
             copyShippedData();
             writeDataFile("1.gfx", oneImageFile);
         }, [] { loadBanks(); }, message::subscript, "1.gfx", "1 image, no image 2"},
        {"blast file of one image, found in play", [this] {
             copyShippedData();
             writeDataFile("2.gfx", oneImageFile);
             loadOptions();
             loadBanks();
         }, [] { bankImage(blastBank, blastIndex, 2); }, message::subscript, "2.gfx", "1 image, no image 2"},
        {"tile file outside the data folder", [this] {
             copyShippedData();
             useTileFile("../GRASS.PUT");
             loadOptions();
         }, [] { loadBanks(); }, message::badTileFileName, "options.cfg",
         "the tile file \"../GRASS.PUT\" is no file of the data folder"},
        {"tile file name with a control code, escaped", [this] {
             copyShippedData();
             useTileFile("a/\x1B[2J.PUT");
             loadOptions();
         }, [] { loadBanks(); }, message::badTileFileName, "options.cfg",
         "the tile file \"a/\\x1B[2J.PUT\" is no file of the data folder"},
        {"no tile file named", [this] {
             copyShippedData();
             useTileFile("");
             loadOptions();
         }, [] { loadBanks(); }, message::accessError, "options.cfg", "no tile file named (is there a *.put file?)"},
        {"tile file not there", [this] {
             copyShippedData();
             useTileFile("NONE.PUT");
             loadOptions();
         }, [] { loadBanks(); }, message::fileNotFound, "NONE.PUT", "no such file"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetFileServices();
        c.prepare();
        const std::string said = stderrOfStop(c.action, c.message);
        EXPECT_EQ(said, "volmark: " + dataPath + c.file + ": " + c.reason + "\n");
        // The stop carries the same line, for a player with no terminal.
        EXPECT_EQ("volmark: " + stopReason + "\n", said);
        // The file services hold the same, for whoever else tells the player.
        EXPECT_EQ(lastFileFailure(), (FileFailure{dataPath + c.file, c.reason}));
        std::error_code ignored;
        fs::remove_all(dataDir(), ignored);
        fs::create_directories(dataDir());
    }
}

TEST_F(FileFailureLine, ImagesNameTheirFileOnlyWhenTheyCameFromOne) {
    // An image of -4 by 1 pixels takes no room: the walk stands still until
    // it passes the limit of 1000 images.
    const SpriteBank standing{-4 * 8, 1, 0};
    FrameIndex index;
    EXPECT_EQ(stderrOfStop([&] { buildFrameIndex(standing, index, dataPath + "3.gfx"); }, message::subscript),
              "volmark: " + dataPath + "3.gfx: more than 1000 images\n");
    EXPECT_EQ(stderrOfStop([&] { buildFrameIndex(standing, index); }, message::subscript), "");
    EXPECT_EQ(stopReason, "");
    // A width of -64 with height 1 steps back before the bank's first word.
    EXPECT_EQ(stderrOfStop([&] { buildFrameIndex(SpriteBank{0, 0, -64 * 8, 1, 0, 0}, index, "x.gfx"); },
                           message::subscript),
              "volmark: x.gfx: its images run back before its start\n");
    // An index set by hand after the load came from no file.
    copyShippedData();
    loadOptions();
    loadBanks();
    markerIndex = FrameIndex{1};
    EXPECT_EQ(stderrOfStop([] { bankImage(markerBank, markerIndex, 2); }, message::subscript), "");
    EXPECT_EQ(stopReason, "");
}

}  // namespace
}  // namespace volmark
