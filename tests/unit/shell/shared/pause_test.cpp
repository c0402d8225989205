/*
 * Checks how long pause waits: a fixed time for each iteration of a loop counting from 0 up to and
 * including delayScale times the argument over 1000. pauseIterations gives that count in integers,
 * so it can be tested without a clock.
 */
#include <gtest/gtest.h>

#include "shell/shared/pause.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

TEST(PauseIterations, FollowTheCountingLoop) {
    struct Case {
        int32_t scale;
        int16_t n;
        int64_t iterations;
    };
    // 1234 x 15 / 1000 is 18.51, so the loop runs for 0 to 18, 19 times. A zero product still runs
    // once, and a negative one not at all.
    const Case cases[] = {
        {0, 0, 1},           {0, 32767, 1},       {0, -5, 1},
        {-1, 1, 0},          {-10000, 100, 0},    {-5, 0, 1},
        {20000, 2, 41},      {1234, 15, 19},      {999, 1, 1},
        {1000, 1, 2},        {10000, 2, 21},      {10000, -1, 0},
        {-10000, -1, 11},    {2147483647, 32767, 2147483647LL * 32767 / 1000 + 1},
        {-2147483647 - 1, -32768, 2147483648LL * 32768 / 1000 + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pauseIterations(c.scale, c.n), c.iterations) << c.scale << " x " << c.n;
    }
}

// The integer form must agree with the loop as written: a double counter
// counting up to the double quotient of the exact product.
TEST(PauseIterations, AgreeWithTheDoubleLimitOnTheLargestProducts) {
    for (int32_t scale : {2147483647, 2147483646, 999999999, 123456789}) {
        for (int16_t n : {32767, 32766, 30000, 1}) {
            double limit = static_cast<double>(static_cast<long double>(scale) * n / 1000.0L);
            EXPECT_EQ(pauseIterations(scale, n), static_cast<int64_t>(limit) + 1) << scale << " x " << n;
        }
    }
}

class PauseTest : public testing::GameTest {};

TEST_F(PauseTest, WaitsAFixedTimePerIterationAndReadsTheScaleEachCall) {
    delayScale = 10000;
    pause(15);
    // 10000 x 15 / 1000 is 150, hence 151 iterations. The scale of -1 adds none, so the total
    // stays.
    EXPECT_EQ(headless.waitedMicroseconds(), 151 * pauseIterationMicroseconds);
    delayScale = -1;
    pause(15);
    EXPECT_EQ(headless.waitedMicroseconds(), 151 * pauseIterationMicroseconds);
}

}  // namespace
}  // namespace volmark
