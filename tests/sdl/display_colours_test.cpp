#include "platform/backend/display_colours.hpp"

#include <gtest/gtest.h>

#include "platform/sdl/screen_presenter.hpp"

namespace volmark {
namespace {

TEST(DisplayColours, SixBitComponentsWidenToTheFullRange) {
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

TEST(FourByThree, PicturesKeepTheirShapeWithBars) {
    struct Case {
        int width, height;
        SDL_Rect want;
    };
    const Case cases[] = {
        {1280, 1024, {0, 32, 1280, 960}},   // bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
        {960, 720, {0, 0, 960, 720}},
        {1024, 768, {0, 0, 1024, 768}},
        {801, 600, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        SDL_Rect r = fourByThreeRect(c.width, c.height);
        EXPECT_EQ(r.x, c.want.x) << c.width << "x" << c.height;
        EXPECT_EQ(r.y, c.want.y) << c.width << "x" << c.height;
        EXPECT_EQ(r.w, c.want.w) << c.width << "x" << c.height;
        EXPECT_EQ(r.h, c.want.h) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace volmark
