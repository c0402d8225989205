#include "battle/setup_dialog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "display/title_header.hpp"
#include "shell/shared/state.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_text.hpp"

namespace volmark {
namespace {

using testing::TextAt;
using testing::textMismatch;

// At delay scale 1000 a pause(n) waits (n + 1) * 100 us.
constexpr int64_t answerPause = 50'100, keyPause = 10'100, closingPause = 10'100;
// Shown before any name: the count prompt, the question, the answer echo.
constexpr std::size_t questionFrames = 3;

std::string padded(std::string name) {
    name.resize(10, ' ');
    return name;
}

class SetupDialogTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        delayScale = 1000;
        headless.setGraphicsMode();
        headless.keepFramePixels(true);
        headless.setTimeLimit(20'000'000);
        // As the main menu leaves it: the key table on, the title header at
        // the top and the menu's own lines below it.
        installKeyboard();
        drawTitleHeader(backPage);
        fillBox(backPage, 0, 65, 319, 199, 9);
        menuPage = backPage;
    }

    // Types the keys, one after the other, and runs the dialog; the keys wait
    // in the typed-character source until the dialog takes them.
    void run(const std::vector<std::string>& keys) {
        int64_t at = 100;
        for (const std::string& key : keys) headless.typeAt(at++, key);
        setupDialog();
    }

    std::string storedName(int i) const {
        const auto& name = players[static_cast<std::size_t>(i)].name;
        return std::string(name.begin(), name.end());
    }

    const std::vector<uint8_t>& frame(std::size_t k) const { return headless.frames().at(k).pixels; }

    // The page the menu left with rows 65 to 199 cleared.
    Page dialogPage() const {
        Page page = menuPage;
        fillBox(page, 0, 65, 319, 199, 0);
        return page;
    }

    static std::vector<uint8_t> pixelsOf(const Page& page) { return {page.bytes.begin(), page.bytes.end()}; }

    Page menuPage;
};


TEST_F(SetupDialogTest, FirstScreenKeepsTheHeaderAndClearsBelowIt) {
    run({"2", "n"});
    Page expected = dialogPage();
    drawBigText(expected, 10, 65, "New game", 247, 2, 1);
    drawText(expected, 10, 80, "Input number of players (2-6):", 247);
    EXPECT_EQ(frame(0), pixelsOf(expected));
}

struct CountCase {
    const char* name;
    std::vector<std::string> ignored;
    std::string digit;
    int16_t lastPlayer;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class SetupCountTest : public SetupDialogTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SetupCountTest, OnlyTheDigitsTwoToSixAnswer) {
    const CountCase& c = GetParam();
    std::vector<std::string> keys = c.ignored;
    keys.push_back(c.digit);
    keys.push_back("n");
    run(keys);
    EXPECT_EQ(lastPlayer, c.lastPlayer);
    // Ignored keys show nothing: prompt, question, echo and the close.
    EXPECT_EQ(headless.frames().size(), questionFrames + 1);
    EXPECT_EQ(textMismatch(frame(1), {10, 80, "Input number of players (2-6): " + c.digit, 240}), "");
    EXPECT_EQ(textMismatch(frame(1), {10, 90, "Do you want to enter", 247}), "");
    EXPECT_EQ(textMismatch(frame(1), {10, 100, "their names too? (y/n):", 247}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Digits, SetupCountTest,
    ::testing::Values(
        CountCase{"TwoAfterOtherDigitsLettersArrowsEnterAndSpace",
                  {"1", "7", "0", "a", "Z", std::string("\0H", 2), std::string("\0P", 2), "\r", " "},
                  "2",
                  1},
        CountCase{"ThreeAfterNineAndAPrefixedThree", {"9", std::string("\0" "3", 2)}, "3", 2},
        CountCase{"Four", {}, "4", 3}, CountCase{"Five", {}, "5", 4}, CountCase{"Six", {}, "6", 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    std::string key;
    bool typedNames;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class SetupAnswerTest : public SetupDialogTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SetupAnswerTest, YesOrNoInEitherCaseEchoedAsTyped) {
    const AnswerCase& c = GetParam();
    std::vector<std::string> keys{"2", "x", "1", std::string("\0" "y", 2), "\r", c.key};
    if (c.typedNames) {
        keys.push_back("\r");
        keys.push_back("\r");
    }
    run(keys);
    EXPECT_EQ(textMismatch(frame(2), {10, 90, "Do you want to enter", 240}), "");
    EXPECT_EQ(textMismatch(frame(2), {10, 100, "their names too? (y/n): " + c.key, 240}), "");
    // Typed names show one entry screen and one Enter per player.
    EXPECT_EQ(headless.frames().size(), questionFrames + (c.typedNames ? 4 : 0) + 1);
    EXPECT_EQ(storedName(0), padded("Player 1"));
    EXPECT_EQ(storedName(1), padded("Player 2"));
}

INSTANTIATE_TEST_SUITE_P(Answers, SetupAnswerTest,
                         ::testing::Values(AnswerCase{"LowerYes", "y", true}, AnswerCase{"UpperYes", "Y", true},
                                           AnswerCase{"LowerNo", "n", false}, AnswerCase{"UpperNo", "N", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupDialogTest, DefaultNamesForEveryPlayerAndNoOthersTouched) {
    players[4].name.fill('z');
    players[4].nameLength = 3;
    run({"4", "n"});
    ASSERT_EQ(lastPlayer, 3);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(storedName(i), padded("Player " + std::to_string(i + 1)));
        EXPECT_EQ(players[static_cast<std::size_t>(i)].nameLength, 8);
    }
    EXPECT_EQ(storedName(4), std::string(10, 'z'));
    EXPECT_EQ(players[4].nameLength, 3);
    EXPECT_EQ(headless.waitedMicroseconds(), answerPause + closingPause);
}

TEST_F(SetupDialogTest, EndsOnGeneratingLevelWithTheKeyTableOnAndEmpty) {
    // SPACE is down in the table before the dialog; a key typed while the
    // table is on never reaches the dialog.
    headless.pressAt(1, scan::space);
    headless.typeAt(1, "3");
    headless.pollEvents();
    ASSERT_EQ(keyDown(scan::space), 1);
    // ESC pressed during the dialog, never released, is not in the table after.
    headless.pressAt(200, scan::escape);
    run({"2", "n"});
    EXPECT_EQ(lastPlayer, 1);
    EXPECT_TRUE(keyboardInstalled());
    EXPECT_TRUE(headless.capturing());
    EXPECT_EQ(keyDown(scan::space), 0);
    EXPECT_EQ(keyDown(scan::escape), 0);

    Page expected = dialogPage();
    drawBigText(expected, 10, 65, "Generating level... ", 242, 2, 1);
    EXPECT_EQ(headless.screen(), pixelsOf(expected));
}

TEST_F(SetupDialogTest, KeyTableIsOffWhileTheDialogRuns) {
    // A press while the dialog waits reaches no table; the typed keys do
    // reach the dialog.
    headless.pressAt(150, scan::space);
    headless.typeAt(160, "5");
    headless.typeAt(170, "N");
    setupDialog();
    EXPECT_EQ(lastPlayer, 4);
    EXPECT_EQ(keyDown(scan::space), 0);
}

struct NameCase {
    const char* what;
    std::vector<std::string> keys;  // player 1's keys before Enter
    std::string name;
    int16_t nameLength;
    bool defaulted;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class SetupNameTest : public SetupDialogTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SetupNameTest, EntryRules) {
    const NameCase& c = GetParam();
    SCOPED_TRACE(c.what);
    std::vector<std::string> keys{"2", "y"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back("\r");
    keys.push_back("\r");
    run(keys);
    EXPECT_EQ(storedName(0), padded(c.name));
    EXPECT_EQ(players[0].nameLength, c.nameLength);
    EXPECT_EQ(storedName(1), padded("Player 2"));
    EXPECT_EQ(players[1].nameLength, 8);

    // Every key taken, ignored or not, shows the line again and pauses.
    const std::size_t player1Keys = c.keys.size() + 1;
    EXPECT_EQ(headless.frames().size(), questionFrames + 1 + player1Keys + 1 + 1 + 1);
    EXPECT_EQ(headless.waitedMicroseconds(),
              answerPause + keyPause * static_cast<int64_t>(player1Keys + 1) + closingPause);
    // The frame after Enter shows the line with the name as typed.
    const std::string typed = c.defaulted ? "" : c.name;
    EXPECT_EQ(textMismatch(frame(questionFrames + player1Keys), {10, 80, "Player #1 name: " + typed, 247}), "");
}

const std::string upArrow("\0H", 2), nulKey("\0", 1);

INSTANTIATE_TEST_SUITE_P(
    Keys, SetupNameTest,
    ::testing::Values(
        NameCase{"EnterAtOnce", {}, "Player 1", 8, true},
        NameCase{"TrailingSpaceCounts", {"a", "b", "c", " "}, "abc ", 4, false},
        NameCase{"BackspaceOnEmpty", {"\b", "a"}, "a", 1, false},
        NameCase{"BackspaceRemoves", {"a", "b", "c", "\b", "\b", "x"}, "ax", 2, false},
        NameCase{"EleventhIgnored", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "abcdefghij", 10,
                 false},
        NameCase{"BackspaceAfterTheLimit",
                 {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "\b", "z"},
                 "abcdefghiz",
                 10,
                 false},
        NameCase{"KeysWithoutACharacter", {"a", upArrow, "\x1b", "\t", nulKey, "\x1f", "b"}, "ab", 2, false},
        NameCase{"HighBytes", {"\x80", "\xff", "\x7f", "\xe9"}, "\x80\xff\x7f\xe9", 4, false},
        NameCase{"TypedThenErased", {"a", "\b"}, "Player 1", 8, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SetupDialogTest, EachKeyRedrawsTheLineAsItStands) {
    run({"2", "y", "a", "b", "\b", "\r", "\r"});
    const std::size_t start = questionFrames;
    EXPECT_EQ(textMismatch(frame(start), {10, 80, "Player #1 name: ", 247}), "");
    EXPECT_EQ(textMismatch(frame(start + 1), {10, 80, "Player #1 name: a", 247}), "");
    EXPECT_EQ(textMismatch(frame(start + 2), {10, 80, "Player #1 name: ab", 247}), "");
    // The removed "b" leaves no trace: its cell is cleared before the redraw.
    EXPECT_EQ(textMismatch(frame(start + 3), {10, 80, "Player #1 name: a ", 247}), "");
    // The question is gone once the names are asked.
    EXPECT_TRUE(testing::regionIs(frame(start), 0, 88, 319, 199, 0));
}

TEST_F(SetupDialogTest, PreviousPlayersLinesShowTheirStoredNames) {
    // Player 2 takes the default name by pressing Enter at once.
    run({"4", "y", "a", "n", "n", "\r", "\r", "b", "o", "b", "\r", "c", "y", "\r"});
    // Each player's entry screen and then one frame per key.
    const std::size_t third = questionFrames + (1 + 4) + (1 + 1), fourth = third + (1 + 4);
    EXPECT_EQ(textMismatch(frame(third), {10, 80, "Player #1 name: " + padded("ann"), 240}), "");
    EXPECT_EQ(textMismatch(frame(third), {10, 90, "Player #2 name: " + padded("Player 2"), 244}), "");
    EXPECT_EQ(textMismatch(frame(third), {10, 100, "Player #3 name: ", 247}), "");
    EXPECT_EQ(textMismatch(frame(fourth), {10, 80, "Player #1 name: " + padded("ann"), 240}), "");
    EXPECT_EQ(textMismatch(frame(fourth), {10, 90, "Player #2 name: " + padded("Player 2"), 240}), "");
    EXPECT_EQ(textMismatch(frame(fourth), {10, 100, "Player #3 name: " + padded("bob"), 244}), "");
    EXPECT_EQ(textMismatch(frame(fourth), {10, 110, "Player #4 name: ", 247}), "");

    EXPECT_EQ(storedName(3), padded("cy"));
    EXPECT_EQ(players[3].nameLength, 2);
    EXPECT_EQ(players[1].nameLength, 8);
}

}  // namespace
}  // namespace volmark
