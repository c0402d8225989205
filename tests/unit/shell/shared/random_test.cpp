/*
 * Checks the range, spread and repeatability of randomDraw, and that a scripted source can stand
 * in for the generator.
 */
#include <gtest/gtest.h>

#include "shell/shared/random.hpp"

namespace volmark {
namespace {

TEST(Random, DrawsStayStrictlyBelowOneAndSpreadEvenly) {
    seedRandom(43210.57f);
    int buckets[10] = {};
    for (int i = 0; i < 200000; ++i) {
        float r = randomDraw();
        ASSERT_GE(r, 0.0f);
        // A draw of 1 would index buckets[10], past the end, so the test has to stop here.
        ASSERT_LT(r, 1.0f);
        ++buckets[static_cast<int>(r * 10)];
    }
    for (int count : buckets) {
        EXPECT_NEAR(count, 20000, 1000);
    }
}

TEST(Random, TheSameTimeOfDayGivesTheSameSequenceAndAnotherDiffers) {
    seedRandom(100.25f);
    float first = randomDraw(), second = randomDraw();
    seedRandom(100.25f);
    EXPECT_EQ(randomDraw(), first);
    EXPECT_EQ(randomDraw(), second);
    seedRandom(100.26f);
    EXPECT_NE(randomDraw(), first);
}

TEST(Random, AScriptedSourceReplacesTheGenerator) {
    float next = 0.0f;
    setRandomSource([&next] { return next += 0.25f; });
    EXPECT_EQ(randomDraw(), 0.25f);
    EXPECT_EQ(randomDraw(), 0.5f);
    // The lambda refers to the local next, so the source must be cleared before this test returns.
    setRandomSource({});
    seedRandom(1.0f);
    EXPECT_LT(randomDraw(), 1.0f);
}

}  // namespace
}  // namespace volmark
