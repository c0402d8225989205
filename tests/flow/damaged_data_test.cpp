// Damaged data directories played from start-up into a match: every damage
// either stops the program with its one-line message and status 1, or is
// harmless and the match plays (then Exit ends with 0). Never a crash, never
// a hang, and never a file written.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/shipped_data.hpp"
#include "display/keyboard.hpp"
#include "program/data_folder.hpp"
#include "shell/startup.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

constexpr int64_t ms = 1000;  // virtual microseconds
constexpr const char* hitAnyKey = "Hit any key to return to system";

// What becomes of one file; no bytes at all removes it.
using Damage = std::function<std::optional<std::string>(std::string)>;

Damage missing() {
    return [](std::string) -> std::optional<std::string> { return std::nullopt; };
}
Damage contents(std::string bytes) {
    return [bytes](std::string) -> std::optional<std::string> { return bytes; };
}
Damage truncatedTo(std::size_t length) {
    return [length](std::string bytes) -> std::optional<std::string> { return bytes.substr(0, length); };
}
Damage halved() {
    return [](std::string bytes) -> std::optional<std::string> { return bytes.substr(0, bytes.size() / 2); };
}
Damage lastByteCut() {
    return [](std::string bytes) -> std::optional<std::string> { return bytes.substr(0, bytes.size() - 1); };
}
// The 16-bit little-endian word at a byte offset set to a value.
Damage word(std::size_t at, uint16_t value) {
    return [at, value](std::string bytes) -> std::optional<std::string> {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
}
Damage paddedTo(std::size_t length) {
    return [length](std::string bytes) -> std::optional<std::string> {
        bytes.resize(length, '\x55');
        return bytes;
    };
}

// Byte offsets in an image file: the header's data length, then the first
// image's width (times 8) and height words.
constexpr std::size_t lengthWord = 5, widthWord = 7, heightWord = 9;

struct DamageCase {
    std::string name;
    std::string file;
    Damage damage;
    std::string message;  // empty: harmless, the match plays
};

std::string caseName(const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; }
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// One damage done to each of the five image files in turn, with what each
// gives: 4.gfx is one image read as it stands, so damage inside it is
// harmless where the indexed files, walked image by image, stop.
std::vector<DamageCase> imageCases() {
    constexpr const char* notFound = "File not found";
    constexpr const char* subscript = "Subscript out of range";
    constexpr const char* bad = "Bad image file";
    constexpr const char* plays = "";
    struct Row {
        std::string how;
        Damage damage;
        std::array<const char*, 5> messages;  // guns, blasts, markers, aim, tiles
    };
    const std::vector<Row> rows{
        {"Missing", missing(), {notFound, notFound, notFound, notFound, notFound}},
        {"Empty", contents(""), {subscript, subscript, subscript, subscript, subscript}},
        {"InsideTheHeader", truncatedTo(3), {subscript, subscript, subscript, subscript, subscript}},
        {"HeaderOnly", truncatedTo(7), {subscript, subscript, subscript, subscript, subscript}},
        {"HeaderAndOneWord", truncatedTo(9), {subscript, subscript, subscript, plays, subscript}},
        {"InsideTheFirstImageHeader", truncatedTo(10), {subscript, subscript, subscript, plays, subscript}},
        {"Halved", halved(), {subscript, subscript, subscript, plays, subscript}},
        {"LastByteCut", lastByteCut(), {plays, plays, plays, plays, plays}},
        {"HugeHeaderLength", word(lengthWord, 0xFFFF), {plays, plays, plays, plays, plays}},
        {"ZeroHeaderLength", word(lengthWord, 0), {plays, plays, plays, plays, subscript}},
        // Width -4096: a size below 16 bits, or for the low guns a walk
        // back out of the front of the bank.
        {"NegativeWidth", word(widthWord, 0x8000), {subscript, bad, bad, plays, bad}},
        {"HugeWidth", word(widthWord, 0x7FF8), {subscript, bad, bad, plays, bad}},
        // Height -1: every first image is wider than 5, so the walk goes back
        // out of the front of the bank.
        {"NegativeHeight", word(heightWord, 0xFFFF), {subscript, subscript, subscript, plays, subscript}},
        {"HugeHeight", word(heightWord, 0x7FFF), {bad, bad, bad, plays, bad}},
        {"OneMegabyte", paddedTo(1 << 20), {subscript, subscript, subscript, subscript, subscript}},
    };
    const std::array<std::pair<const char*, const char*>, 5> files{
        {{"Guns", "1.gfx"}, {"Blasts", "2.gfx"}, {"Markers", "3.gfx"}, {"Aim", "4.gfx"}, {"Tiles", "GRASS.PUT"}}};
    std::vector<DamageCase> cases;
    for (const Row& row : rows) {
        for (std::size_t f = 0; f < files.size(); ++f) {
            cases.push_back({files[f].first + row.how, files[f].second, row.damage, row.messages[f]});
        }
    }
    return cases;
}

std::vector<DamageCase> optionsCases() {
    return {
        {"Missing", "options.cfg", missing(), "File not found"},
        {"Empty", "options.cfg", contents(""), "Input past end of file"},
        {"FiveItems", "options.cfg", contents(" 1 , 150 , 133 ,GRASS.PUT, 40 \r\n"), "Input past end of file"},
        {"ColourOf40000", "options.cfg", contents(" 1 , 40000 , 133 ,GRASS.PUT, 40 , 159 \r\n"), "Overflow"},
        {"NumberAbc", "options.cfg", contents(" abc , 150 , 133 ,GRASS.PUT, 40 , 159 \r\n"),
         "Bad number in settings file"},
        {"TileNameWithAPath", "options.cfg", contents(" 1 , 150 , 133 ,../x, 40 , 159 \r\n"), "Bad tile file name"},
        {"QuotedTileName", "options.cfg", contents(" 1 , 150 , 133 ,\"GRASS.PUT\", 40 , 159 \r\n"), ""},
    };
}

// Settings files as a text editor writes them, with LF alone at the line
// ends: they play like the game's own, and an empty line is still no number.
std::vector<DamageCase> editorCases() {
    return {
        {"OptionsLine", "options.cfg", contents("1,150,133,GRASS.PUT,40,159\n"), ""},
        {"OptionsOnePerLine", "options.cfg", contents("1\n150\n133\nGRASS.PUT\n40\n159\n"), ""},
        {"OptionsEmptyLine", "options.cfg", contents("1\n\n150\n133\nGRASS.PUT\n40\n159\n"),
         "Bad number in settings file"},
        {"Delay", "delay.cfg", contents("100\n"), ""},
        {"DelayWithSpaces", "delay.cfg", contents(" 100 \n"), ""},
    };
}

std::vector<DamageCase> delayCases() {
    return {
        {"Missing", "delay.cfg", missing(), "File not found"},
        {"Empty", "delay.cfg", contents(""), "Input past end of file"},
        {"NumberAbc", "delay.cfg", contents("abc\r\n"), "Bad number in settings file"},
        {"Beyond32Bits", "delay.cfg", contents(" 4000000000 \r\n"), "Overflow"},
    };
}

using DirectoryBytes = std::map<std::string, std::string>;

// Start-up in a working directory whose ./data/ is a damaged copy of the
// shipped directory, with a small delay so the match comes quickly.
class DamagedDataTest : public testing::GameTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const auto& entry : fs::directory_iterator(testing::shippedDataDir())) {
            if (entry.is_regular_file()) fs::copy_file(entry.path(), dataDir() / entry.path().filename());
        }
        writeDataFile("delay.cfg", " 100 \r\n");
        const DamageCase& damage = GetParam();
        const auto bytes = testing::readBytes(dataDir() / damage.file);
        std::optional<std::string> damaged = damage.damage(std::string(bytes.begin(), bytes.end()));
        fs::remove(dataDir() / damage.file);
        if (damaged) writeDataFile(damage.file, *damaged);
        previous_ = fs::current_path();
        fs::current_path(dataDir().parent_path());
    }
    void TearDown() override {
        fs::current_path(previous_);
        GameTest::TearDown();
    }

    DirectoryBytes directoryBytes() const {
        DirectoryBytes all;
        for (const auto& entry : fs::directory_iterator(dataDir())) {
            const auto bytes = testing::readBytes(entry.path());
            all[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
        }
        return all;
    }

    // New game with two default players. If the match plays, player 1's
    // first shot, a short tap in the aim, falls back onto its own gun and
    // decides the match; SPACE leaves the result, then Up and SPACE choose
    // Exit and a key ends the credits. A fatal stop takes the first of these
    // keys that comes after it.
    int playIntoAMatch() {
        headless.tapAt(100 * ms, scan::space);
        headless.typeAt(300 * ms, "2");
        headless.typeAt(400 * ms, "n");
        headless.tapAt(1000 * ms, scan::space, 20 * ms);  // the banner
        headless.tapAt(1100 * ms, scan::space, 300);       // aim, and a power of a few
        headless.tapAt(1500 * ms, scan::space);            // the result screen
        headless.tapAt(1700 * ms, scan::up);
        headless.tapAt(1900 * ms, scan::space);
        headless.tapAt(2100 * ms, scan::space);
        headless.setTimeLimit(20'000 * ms);
        return exitStatusOf([] { startUp(defaultDataFolder); });
    }

    void expectOutcome(int status) {
        const std::string& message = GetParam().message;
        if (message.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(headless.errorLines().empty()) << headless.errorLines().front();
            // The shot was fired and destroyed its own gun.
            EXPECT_EQ(players[0].alive, 0);
            EXPECT_EQ(players[1].alive, 1);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(headless.errorLines(), (std::vector<std::string>{message, hitAnyKey}));
        }
    }

private:
    fs::path previous_;
};

class DamagedImageTest : public DamagedDataTest {};
class DamagedOptionsTest : public DamagedDataTest {};
class DamagedDelayTest : public DamagedDataTest {};

TEST_P(DamagedImageTest, StopsWithItsMessageOrPlays) {
    const DirectoryBytes before = directoryBytes();
    expectOutcome(playIntoAMatch());
    EXPECT_EQ(directoryBytes(), before);
}

TEST_P(DamagedOptionsTest, StopsWithItsMessageOrPlays) {
    const DirectoryBytes before = directoryBytes();
    expectOutcome(playIntoAMatch());
    EXPECT_EQ(directoryBytes(), before);
}

// The delay is read before anything else: the stop comes on the text
// console, before the menu was ever shown.
TEST_P(DamagedDelayTest, StopsAtStartUp) {
    const DirectoryBytes before = directoryBytes();
    expectOutcome(playIntoAMatch());
    EXPECT_TRUE(headless.frames().empty());
    EXPECT_FALSE(headless.graphicsMode());
    EXPECT_EQ(directoryBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedImageTest, ::testing::ValuesIn(imageCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Files, DamagedOptionsTest, ::testing::ValuesIn(optionsCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Files, DamagedDelayTest, ::testing::ValuesIn(delayCases()), caseName);
INSTANTIATE_TEST_SUITE_P(EditorWritten, DamagedOptionsTest, ::testing::ValuesIn(editorCases()), caseName);

}  // namespace
}  // namespace volmark
