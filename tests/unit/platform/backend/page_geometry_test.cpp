// Where each scale mode puts the picture and the console on an output of a
// given size, and the size a window opens at: the arithmetic both the
// desktop window and the browser's page take their places from.

#include "platform/backend/page_geometry.hpp"

#include <gtest/gtest.h>

namespace volmark {
namespace {

TEST(TargetRect, EachModeForCommonScreens) {
    struct Case {
        const char* what;
        ScaleMode mode;
        int width, height, sourceWidth, sourceHeight;
        PageRect want;
    };
    const Case cases[] = {
        // even and sharp: the largest 4:3 rectangle, bars where the screen
        // is taller or wider.
        {"even 1280x1024", ScaleMode::even, 1280, 1024, 320, 200, {0, 32, 1280, 960}},
        {"sharp 1920x1080", ScaleMode::sharp, 1920, 1080, 320, 200, {240, 0, 1440, 1080}},
        {"even 640x480", ScaleMode::even, 640, 480, 320, 200, {0, 0, 640, 480}},
        {"sharp 800x600", ScaleMode::sharp, 800, 600, 320, 200, {0, 0, 800, 600}},
        {"even 960x720", ScaleMode::even, 960, 720, 320, 200, {0, 0, 960, 720}},
        {"even 1024x768", ScaleMode::even, 1024, 768, 320, 200, {0, 0, 1024, 768}},
        {"even one column past 4:3", ScaleMode::even, 801, 600, 320, 200, {0, 0, 800, 600}},
        {"sharp console 1280x1024", ScaleMode::sharp, 1280, 1024, 640, 200, {0, 32, 1280, 960}},
        // integer: pixels 4x5 (1280x1000), 4x5, 2x2, 2x2.
        {"integer 1280x1024", ScaleMode::integer, 1280, 1024, 320, 200, {0, 12, 1280, 1000}},
        {"integer 1920x1080", ScaleMode::integer, 1920, 1080, 320, 200, {320, 40, 1280, 1000}},
        {"integer 640x480", ScaleMode::integer, 640, 480, 320, 200, {0, 40, 640, 400}},
        {"integer 800x600", ScaleMode::integer, 800, 600, 320, 200, {80, 100, 640, 400}},
        // 8x10 would need 2560x2000, 7x8 2240x1600: 6x7 fits.
        {"integer 2560x1440", ScaleMode::integer, 2560, 1440, 320, 200, {320, 20, 1920, 1400}},
        // The console's dots are 2.4 times as tall as wide: 2x5.
        {"integer console 1280x1024", ScaleMode::integer, 1280, 1024, 640, 200, {0, 12, 1280, 1000}},
        // Too small for whole pixels: the 4:3 rectangle.
        {"integer 300x200", ScaleMode::integer, 300, 200, 320, 200, {17, 0, 266, 200}},
        // A page squeezed to one pixel still gets a rectangle inside it.
        {"even 1x1", ScaleMode::even, 1, 1, 320, 200, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const PageRect got = targetRect(c.mode, c.width, c.height, c.sourceWidth, c.sourceHeight);
        EXPECT_EQ(got, c.want) << c.what << ": got " << got.x << "," << got.y << " " << got.w << "x"
                               << got.h;
    }
}

TEST(WindowSize, IntegerWindowsFitTheirPictureExactlyOthersKeepTheDefault) {
    struct Case {
        const char* what;
        ScaleMode mode;
        int usableWidth, usableHeight;
        PageSize want;
    };
    const Case cases[] = {
        {"integer 1280x1024", ScaleMode::integer, 1280, 1024, {1280, 1000}},
        {"integer full HD less a panel", ScaleMode::integer, 1920, 1040, {1280, 1000}},
        {"integer just the 4x5 picture", ScaleMode::integer, 1280, 1000, {1280, 1000}},
        {"integer one column short of 4x5", ScaleMode::integer, 1279, 1000, {960, 800}},
        {"integer 1024x768", ScaleMode::integer, 1024, 768, {640, 400}},
        {"integer 2560x1400", ScaleMode::integer, 2560, 1400, {1920, 1400}},
        {"integer too small for whole pixels", ScaleMode::integer, 300, 200, {266, 200}},
        {"even", ScaleMode::even, 1280, 1024, {960, 720}},
        {"sharp", ScaleMode::sharp, 1024, 768, {960, 720}},
    };
    for (const Case& c : cases) {
        const PageSize got = windowSizeFor(c.mode, c.usableWidth, c.usableHeight);
        EXPECT_EQ(got, c.want) << c.what << ": got " << got.width << "x" << got.height;
    }
}

// The even mode enlarges by the smallest whole number that reaches the
// target, so the smooth scale after it only ever shrinks.
TEST(WholeEnlargement, IsTheSmallestFactorThatReachesTheTarget) {
    struct Case {
        int source, target, want;
    };
    const Case cases[] = {
        {320, 1280, 4}, {320, 1281, 5}, {200, 960, 5}, {200, 1000, 5}, {200, 1001, 6},
        {320, 320, 1}, {320, 100, 1}, {320, 0, 1}, {0, 100, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wholeEnlargement(c.source, c.target), c.want) << c.source << " to " << c.target;
    }
}

}  // namespace
}  // namespace volmark
