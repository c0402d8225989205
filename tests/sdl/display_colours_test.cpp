/*
 * Checks that 6-bit colour components widen to 8 bits and pack as 0xRRGGBB.
 */
#include "platform/backend/display_colours.hpp"

#include <gtest/gtest.h>

namespace volmark {
namespace {

TEST(DisplayColours, SixBitComponentsWidenToTheFullRange) {
    // The values fit (c << 2) | (c >> 4): 42 gives 168 + 2 = 170.
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0, 0}, {1, 4}, {16, 65}, {32, 130}, {42, 170}, {62, 251}, {63, 255},
        {64, 0}, {127, 255}, {255, 255},  // only the low 6 bits count
    };
    for (auto [component, wide] : cases) {
        EXPECT_EQ(widenComponent(component), wide) << int{component};
    }
    EXPECT_EQ(rgb888(63, 0, 32), 0xFF0082u);
    EXPECT_EQ(rgb888(Rgb6{42, 21, 0}), 0xAA5500u);
}

}  // namespace
}  // namespace volmark
