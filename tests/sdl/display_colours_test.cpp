#include "platform/sdl/display_colours.hpp"

#include <gtest/gtest.h>

#include <set>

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
}

TEST(DisplayColours, DefaultPaletteHasTheTextColoursAGreyRampAndDistinctHues) {
    const auto& palette = defaultPalette();
    auto rgb = [&](int i) {
        const auto& c = palette[static_cast<std::size_t>(i)];
        return rgb888(c.red, c.green, c.blue);
    };
    EXPECT_EQ(rgb(0), 0x000000u);
    EXPECT_EQ(rgb(1), 0x0000AAu);
    EXPECT_EQ(rgb(6), 0xAA5500u);
    EXPECT_EQ(rgb(7), 0xAAAAAAu);
    EXPECT_EQ(rgb(15), 0xFFFFFFu);
    EXPECT_EQ(rgb(16), 0x000000u);
    EXPECT_EQ(rgb(31), 0xFFFFFFu);
    for (int i = 17; i < 32; ++i) {
        const auto& c = palette[static_cast<std::size_t>(i)];
        EXPECT_GT(c.red, palette[static_cast<std::size_t>(i - 1)].red) << i;
        EXPECT_TRUE(c.red == c.green && c.green == c.blue) << i;
    }
    std::set<uint32_t> hues;
    for (int i = 32; i < 256; ++i) {
        const auto& c = palette[static_cast<std::size_t>(i)];
        EXPECT_LE(std::max({c.red, c.green, c.blue}), 63);
        hues.insert(rgb(i));
    }
    EXPECT_EQ(hues.size(), 224u);  // every entry a colour of its own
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
