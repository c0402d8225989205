// Whole matches from "New game" on, with the shipped data files: the setup
// dialog typed, the battlefield from scripted draws, the turns played with
// scripted keys, to the result screen or to ESC.

#include "battle/match.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/shipped_data.hpp"
#include "battle/battle_support.hpp"
#include "display/keyboard.hpp"
#include "shell/shared/state.hpp"
#include "support/screen_text.hpp"

namespace volmark {
namespace {

using testing::drawForColumn;
using testing::textMismatch;

// At delay scale 1000: from the release of the SPACE that left the banner to
// the first aim frame (the ESC poll and pause(1000)), and one aim frame.
constexpr int64_t beforeSweep = 100'110, aimFrame = 1'620;
// A flat landscape: a start height of 140 and no slope change in any column.
constexpr float flatStart = 0.9f, noSlopeChange = 0.9f;
constexpr int16_t flatGunRow = 135;

class MatchFlowTest : public testing::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        for (const auto& file : std::filesystem::directory_iterator(testing::shippedDataDir())) {
            std::filesystem::copy_file(file.path(), dataDir() / file.path().filename());
        }
        delayScale = 1000;
        headless.setGraphicsMode();
        headless.keepFramePixels(true);
        headless.setTimeLimit(30'000'000);
        installKeyboard();  // as the main menu leaves it
    }

    void type(const std::vector<std::string>& keys) {
        int64_t at = 100;
        for (const std::string& key : keys) headless.typeAt(at++, key);
    }

    // Draws that place the guns at these columns (each far enough from the
    // others and from column 0, where unplaced records stand), build a flat
    // landscape and pick the first player.
    void scriptMatch(const std::vector<int>& columns, float firstPlayerDraw) {
        std::vector<float> draws;
        for (int x : columns) draws.push_back(drawForColumn(x));
        draws.push_back(flatStart);
        for (int c = 0; c < 320; ++c) draws.push_back(noSlopeChange);
        draws.push_back(firstPlayerDraw);
        scriptDraws(draws);
    }

    // SPACE pressed in the first banner and released at `release`; then a
    // 1 us tap on aim frame `frame` fires at power 0. Returns the tap's time.
    int64_t fireFirstShot(int64_t release, int frame) {
        headless.pressAt(release - 50'000, static_cast<uint8_t>(scan::space));
        headless.releaseAt(release, static_cast<uint8_t>(scan::space));
        int64_t tap = release + beforeSweep + aimFrame * (frame + 1);
        headless.pressAt(tap, static_cast<uint8_t>(scan::space));
        headless.releaseAt(tap + 1, static_cast<uint8_t>(scan::space));
        return tap;
    }

    std::string name(int k) const {
        const auto& field = players[static_cast<std::size_t>(k)].name;
        return {field.begin(), field.end()};
    }
};

TEST_F(MatchFlowTest, TwoPlayersToTheWinnerScreen) {
    type({"2", "n"});
    scriptMatch({150, 10}, 0.7f);
    int64_t fired = fireFirstShot(1'000'000, 45);  // straight up, power 0
    headless.tapAt(fired + 3'000'000, static_cast<uint8_t>(scan::space));
    runMatch();

    EXPECT_EQ(drawsLeft(), 0u);
    EXPECT_EQ(lastPlayer, 1);
    EXPECT_EQ(name(0), "Player 1  ");
    EXPECT_EQ(players[0].x, 150);
    EXPECT_EQ(players[1].x, 10);
    EXPECT_EQ(players[0].y, flatGunRow);
    EXPECT_EQ(players[1].y, flatGunRow);
    // Player 0 moved first and its shot fell back onto its own gun.
    EXPECT_EQ(players[0].angle, 90);
    EXPECT_EQ(players[0].power, 0);
    EXPECT_EQ(players[0].alive, 0);
    EXPECT_EQ(players[1].alive, 1);
    const auto& screen = headless.screen();
    EXPECT_EQ(textMismatch(screen, {10, 65, "The winner is..", 247, 2, 1}), "");
    EXPECT_EQ(textMismatch(screen, {10, 85, "Player 2", 120, 3, 3}), "");
    EXPECT_EQ(textMismatch(screen, {202, 85, "!", 120, 3, 3}), "");
    // Dismissed: runMatch returned after the tap, with SPACE up again.
    EXPECT_GE(headless.now(), fired + 3'000'000);
    EXPECT_EQ(keyDown(scan::space), 0);
}

TEST_F(MatchFlowTest, SixTypedPlayersAndEscInTheFirstBanner) {
    type({"6", "y", "A", "l", "\r", "\r", "B", "o", "\r", "C", "y", "\r", "D", "i", "\r", "E", "d", "\r"});
    // The largest draw below 1 picks player 4, never player 5.
    scriptMatch({40, 80, 120, 160, 200, 240}, 0.99999994f);
    headless.pressAt(1'000'000, static_cast<uint8_t>(scan::escape));
    runMatch();

    EXPECT_EQ(drawsLeft(), 0u);
    EXPECT_EQ(lastPlayer, 5);
    EXPECT_EQ(name(0), "Al        ");
    EXPECT_EQ(name(1), "Player 2  ");
    EXPECT_EQ(name(4), "Di        ");
    EXPECT_EQ(currentPlayer, 4);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(players[static_cast<std::size_t>(k)].alive, 1);
    // Abandoned in player 4's banner: it is still on the screen.
    const auto& screen = headless.screen();
    EXPECT_EQ(textMismatch(screen, {10, 190, "Di", 247}), "");
    EXPECT_EQ(textMismatch(screen, {26, 190, "'s turn, press SPACE", 247}), "");
}

}  // namespace
}  // namespace volmark
