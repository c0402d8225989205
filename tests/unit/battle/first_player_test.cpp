/*
 * Checks how the first player is chosen from a scripted random draw: each case sets lastPlayer,
 * feeds one draw, and expects exactly that draw to be used up.
 */
#include <gtest/gtest.h>

#include "battle/battle_support.hpp"
#include "battle/match.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

class FirstPlayerTest : public testing::BattleTest {};

TEST_F(FirstPlayerTest, TheHighestIndexNeverMovesFirst) {
    // The largest draw below 1, in single precision.
    const float almostOne = 0.99999994f;
    struct Case {
        int16_t lastPlayer;
        float draw;
        int16_t first;
    };
    // Each result is draw times lastPlayer, rounded down: 0.6 * 5 gives 3, 0.8 * 5 gives 4. Even
    // almostOne stays below lastPlayer.
    const Case cases[] = {
        {1, 0.0f, 0}, {1, 0.5f, 0},       {1, almostOne, 0},   {5, 0.0f, 0},        {5, 0.2f, 1},
        {5, 0.6f, 3}, {5, 0.7999999f, 3}, {5, 0.8f, 4},        {5, almostOne, 4},   {3, almostOne, 2},
        {4, almostOne, 3}, {2, 0.5f, 1},  {2, almostOne, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lastPlayer << " " << c.draw);
        lastPlayer = c.lastPlayer;
        scriptDraws({c.draw});
        EXPECT_EQ(chooseFirstPlayer(), c.first);
        EXPECT_EQ(drawsLeft(), 0u);
    }
}

}  // namespace
}  // namespace volmark
