/*
 * Checks showResult() by playing scripted key events against a simulated clock and examining the
 * frames it showed. The fixture sets up the shared state the screen reads: the player records,
 * lastPlayer, the delay scale and the key table. Each test then sets the alive flags and schedules
 * its keys before the call, since showResult() returns only when a key ends it. Expected pictures
 * are built with the game's own drawing calls or checked as text, and the clock shows how long the
 * pauses and key waits took.
 */
#include "battle/result_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

using testing::textMismatch;

// At delay scale 1000 a pause(1000) waits 1001 iterations of 100 us.
constexpr int64_t stagePause = 100'100;

class ResultScreenTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        delayScale = 1000;
        headless.setGraphicsMode();
        headless.keepFramePixels(true);
        // Must stay above the ESC at 2,000,000 in runUntilEscape().
        headless.setTimeLimit(5'000'000);
        installKeyboard();
        // The battlefield the screen replaces.
        backPage.bytes.fill(9);
        // An index, not a count: records 0 to 3 take part, which is why most tests pass four
        // flags.
        lastPlayer = 3;
        for (int i = 0; i < maxPlayers; ++i) name(i, "Gun " + std::to_string(i + 1), 5);
    }

    // The field is padded with blanks, so "Zed" is stored as "Zed" and seven blanks. The length is
    // stored as given, so it has to match the text, and the text must fit the field.
    void name(int i, const std::string& text, int16_t length) {
        Player& player = players[static_cast<std::size_t>(i)];
        player.name.fill(' ');
        std::copy(text.begin(), text.end(), player.name.begin());
        player.nameLength = length;
    }

    // Records past the end of the list keep their old flags.
    void alive(std::vector<int16_t> flags) {
        for (std::size_t i = 0; i < flags.size(); ++i) players[i].alive = flags[i];
    }

    // Runs the screen with ESC pressed long after the last frame.
    void runUntilEscape() {
        // The two pauses before a winner end near 200,200, so this press cannot fall inside them.
        headless.pressAt(2'000'000, scan::escape);
        showResult();
    }

    const std::vector<uint8_t>& frame(std::size_t k) const { return headless.frames().at(k).pixels; }

    static Page headerPage() {
        Page page;
        drawTitleHeader(page);
        return page;
    }
    static std::vector<uint8_t> pixelsOf(const Page& page) { return {page.bytes.begin(), page.bytes.end()}; }
};

TEST_F(ResultScreenTest, WinnerIsStagedASecondApart) {
    alive({0, 1, 0, 0});
    name(1, "Zed", 3);
    runUntilEscape();
    ASSERT_EQ(headless.frames().size(), 3u);

    // One page collects all three stages, so each frame must equal the one before it plus the new
    // text.
    Page expected = headerPage();
    drawBigText(expected, 10, 65, "The winner is..", 247, 2, 1);
    EXPECT_EQ(frame(0), pixelsOf(expected));
    drawBigText(expected, 10, 77, "*drumroll*", 100, 2, 1);
    EXPECT_EQ(frame(1), pixelsOf(expected));
    drawBigText(expected, 10, 85, "Zed       ", 120, 3, 3);
    // The mark follows the name's length, not its padding: 10 + 3 letters * 8 pixels * scale 3 =
    // 82.
    drawBigText(expected, 82, 85, "!", 120, 3, 3);
    EXPECT_EQ(frame(2), pixelsOf(expected));
    EXPECT_EQ(textMismatch(frame(2), {10, 85, "Zed!", 120, 3, 3}), "");

    EXPECT_EQ(headless.frames()[1].at - headless.frames()[0].at, stagePause);
    EXPECT_EQ(headless.frames()[2].at - headless.frames()[1].at, stagePause);
}

TEST_F(ResultScreenTest, FullLengthNamePutsTheMarkAt250) {
    alive({1, 0, 0, 0});
    name(0, "ABCDEFGHIJ", 10);
    runUntilEscape();
    EXPECT_EQ(textMismatch(headless.screen(), {10, 85, "ABCDEFGHIJ!", 120, 3, 3}), "");
    // Ten letters of 24 pixels after column 10 give 250.
    EXPECT_EQ(textMismatch(headless.screen(), {250, 85, "!", 120, 3, 3}), "");
}

TEST_F(ResultScreenTest, NoGunLeftShowsTheDrawAtOnce) {
    alive({0, 0, 0, 0});
    runUntilEscape();
    ASSERT_EQ(headless.frames().size(), 1u);
    Page expected = headerPage();
    drawBigText(expected, 52, 85, "DRAW", 100, 3, 3);
    drawBigText(expected, 52, 110, "GAME", 100, 3, 3);
    EXPECT_EQ(frame(0), pixelsOf(expected));
    // A draw has no staged pauses; the time spent polling for ESC is not counted here.
    EXPECT_EQ(headless.waitedMicroseconds(), 0);
}

struct WinnerCase {
    const char* name;
    int16_t lastPlayer;
    std::vector<int16_t> alive;
    int winner;  // -1: a draw
};

void PrintTo(const WinnerCase& c, std::ostream* out) { *out << c.name; }

class ResultWinnerTest : public ResultScreenTest, public ::testing::WithParamInterface<WinnerCase> {};

// In the first case guns 0 and 2 both live and 2 is expected, so the first living gun found from
// the bottom is not enough.
TEST_P(ResultWinnerTest, HighestLivingIndexUpToLastPlayerWins) {
    const WinnerCase& c = GetParam();
    lastPlayer = c.lastPlayer;
    alive(c.alive);
    runUntilEscape();
    if (c.winner < 0) {
        EXPECT_EQ(headless.frames().size(), 1u);
        EXPECT_EQ(textMismatch(headless.screen(), {52, 85, "DRAW", 100, 3, 3}), "");
        return;
    }
    EXPECT_EQ(headless.frames().size(), 3u);
    // Winner is a zero-based index while the names count from 1, so index 2 expects "Gun 3!".
    const std::string expected = "Gun " + std::to_string(c.winner + 1) + "!";
    EXPECT_EQ(textMismatch(headless.screen(), {10, 85, expected, 120, 3, 3}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Alive, ResultWinnerTest,
    ::testing::Values(WinnerCase{"FirstAndThirdOfFourAliveThirdWins", 3, {1, 0, 1, 0}, 2},
                      WinnerCase{"FirstOfTwoAliveWins", 1, {1, 0}, 0},
                      WinnerCase{"LastOfSixAliveWins", 5, {0, 0, 0, 0, 0, 1}, 5},
                      // Records above lastPlayer are left from earlier matches.
                      WinnerCase{"OnlyRecordsAboveTheLastPlayerAliveIsADraw", 2, {0, 0, 0, 1, 1, 1}, -1},
                      WinnerCase{"RecordsAboveTheLastPlayerDoNotBeatTheSecond", 2, {0, 1, 0, 1, 1, 1}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, SpaceHeldAtOnceWaitsForItsRelease) {
    alive({0, 0, 1, 0});
    headless.pressAt(1, scan::space);
    headless.releaseAt(1'000'000, scan::space);
    // Delivers the press at 1 first, so that SPACE is already down when the screen starts.
    headless.pollEvents();
    showResult();
    EXPECT_GE(headless.now(), 1'000'000);
    // The margin leaves room for a few key polls after the release.
    EXPECT_LT(headless.now(), 1'000'100);
}

TEST_F(ResultScreenTest, EscapeEndsWithoutWaitingForItsRelease) {
    alive({0, 0, 0, 0});
    headless.pressAt(500'000, scan::escape);
    showResult();
    EXPECT_GE(headless.now(), 500'000);
    EXPECT_LT(headless.now(), 500'100);
    EXPECT_EQ(keyDown(scan::escape), 1);
}

TEST_F(ResultScreenTest, KeysTappedDuringThePausesDoNothing) {
    alive({1, 0, 0, 0});
    // The pauses cover about 0 to 200,200, so all three taps are over before the last frame
    // appears.
    headless.tapAt(50'000, scan::space, 10'000);
    headless.tapAt(150'000, scan::escape, 10'000);
    headless.tapAt(190'000, scan::space, 5'000);
    // SPACE down after the last frame ends the screen once it is up again.
    headless.pressAt(1'000'000, scan::space);
    headless.releaseAt(1'200'000, scan::space);
    showResult();
    EXPECT_EQ(headless.frames().size(), 3u);
    EXPECT_GE(headless.now(), 1'200'000);
    EXPECT_LT(headless.now(), 1'200'100);
}

}  // namespace
}  // namespace volmark
