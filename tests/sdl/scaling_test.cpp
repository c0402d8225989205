// What the window shows where the page geometry puts the picture (the
// rectangles themselves: tests/unit/platform/backend/page_geometry_test.cpp),
// and what the scaler draws there.

#include "platform/sdl/scaling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "sdl_backend.hpp"

namespace volmark {
namespace {

void expectRect(const SDL_Rect& got, const SDL_Rect& want, const char* what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.w, want.w) << what;
    EXPECT_EQ(got.h, want.h) << what;
}

// The presenter's window under SDL's dummy driver, whose one display is
// 1024x768: a window in the integer mode opens at the 2x2 picture, and one
// made larger shows the largest integer picture that fits it, centred.
class IntegerWindowTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        backend = std::make_unique<SdlBackend>(DisplayOptions{false, ScaleMode::integer});
        backend->setGraphicsMode();
        backend->setPaletteEntry(1, 63, 63, 63);
        std::array<uint8_t, pictureBytes> white;
        white.fill(1);
        backend->showPage(white);
    }

    SDL_Point windowSize() {
        SDL_Point size{};
        SDL_GetWindowSize(backend->presenter().window(), &size.x, &size.y);
        return size;
    }

    // The white picture's box in what was presented, and the output's size.
    SDL_Rect presentedPicture(SDL_Point& output) {
        backend->presentNow();
        std::vector<uint32_t> shown = backend->presenter().readPresented(output.x, output.y);
        SDL_Rect box{output.x, output.y, 0, 0};
        int right = -1, bottom = -1;
        for (int y = 0; y < output.y; ++y) {
            for (int x = 0; x < output.x; ++x) {
                if ((shown[static_cast<std::size_t>(y * output.x + x)] & 0xFFFFFF) == 0xFFFFFF) {
                    box.x = std::min(box.x, x);
                    box.y = std::min(box.y, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        }
        box.w = right - box.x + 1;
        box.h = bottom - box.y + 1;
        return box;
    }

    std::unique_ptr<SdlPlatform> backend;
};

TEST_F(IntegerWindowTest, OpensAtTheLargestIntegerPictureTheDesktopHolds) {
    const SDL_Point size = windowSize();
    EXPECT_EQ(size.x, 640);
    EXPECT_EQ(size.y, 400);
    SDL_Point output{};
    expectRect(presentedPicture(output), {0, 0, 640, 400}, "the picture fills the window");
    EXPECT_EQ(output.x, 640);
    EXPECT_EQ(output.y, 400);
}

TEST_F(IntegerWindowTest, AResizedWindowShowsTheLargestIntegerPictureThatFits) {
    struct Case {
        int width, height;
        SDL_Rect want;
    };
    const Case cases[] = {
        {1000, 900, {20, 50, 960, 800}},  // 3x4
        {700, 500, {30, 50, 640, 400}},   // 2x2
        {959, 800, {159, 200, 640, 400}}, // one column short of 3x4
    };
    for (const Case& c : cases) {
        SDL_SetWindowSize(backend->presenter().window(), c.width, c.height);
        SDL_PumpEvents();
        SDL_Point output{};
        const SDL_Rect box = presentedPicture(output);
        EXPECT_EQ(output.x, c.width);
        EXPECT_EQ(output.y, c.height);
        expectRect(box, c.want, "resized");
    }
}

TEST_F(IntegerWindowTest, LeavingFullScreenOpensTheSameWindowAgain) {
    backend->presenter().toggleFullscreen();
    ASSERT_TRUE(backend->presenter().fullscreen());
    backend->presenter().toggleFullscreen();
    const SDL_Point size = windowSize();
    EXPECT_EQ(size.x, 640);
    EXPECT_EQ(size.y, 400);
}

TEST(WindowSize, AWindowInTheOtherModesOpensAtTheDefault) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlBackend backend(DisplayOptions{false, ScaleMode::even});
    SDL_Point size{};
    SDL_GetWindowSize(backend.presenter().window(), &size.x, &size.y);
    EXPECT_EQ(size.x, 960);
    EXPECT_EQ(size.y, 720);
}

// A source of distinct colours, so every screen pixel tells where it came
// from.
std::vector<uint32_t> distinctSource(int width, int height) {
    std::vector<uint32_t> source(static_cast<std::size_t>(width * height));
    for (int i = 0; i < width * height; ++i) {
        source[static_cast<std::size_t>(i)] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
    }
    return source;
}

std::vector<uint32_t> scaleWhole(ScaleMode mode, const std::vector<uint32_t>& source, int sw,
                                 int sh, int tw, int th) {
    Scaler scaler;
    scaler.configure(mode, sw, sh, tw, th);
    std::vector<uint32_t> target(static_cast<std::size_t>(tw * th), 0xDEADBEEF);
    SDL_Rect whole = scaler.targetSpan(0, 0, sw - 1, sh - 1);
    EXPECT_EQ(whole.w, tw);
    EXPECT_EQ(whole.h, th);
    scaler.scale(source.data(), whole, target.data(), tw * 4);
    return target;
}

TEST(Scaler, EvenGivesEverySourcePixelTheSameShare) {
    // 4.8 screen rows per game row at 1280x960: sharp alternates 4 and 5
    // whole rows, even gives each game row the same weights in total.
    for (auto [tw, th] : {std::pair{1280, 960}, {1440, 1080}, {800, 600}, {640, 480}}) {
        auto rows = Scaler::linearTaps(200, th);
        auto columns = Scaler::linearTaps(320, tw);
        for (const auto* taps : {&rows, &columns}) {
            const int sourceSize = taps == &rows ? 200 : 320;
            std::vector<int> share(static_cast<std::size_t>(sourceSize), 0);
            for (const auto& tap : *taps) {
                share[static_cast<std::size_t>(tap.first)] += 256 - tap.weight;
                share[static_cast<std::size_t>(tap.second)] += tap.weight;
            }
            const int target = static_cast<int>(taps->size());
            // Inside the picture every source pixel gets target/source
            // screen pixels' worth to within a fifth of a pixel (a linear
            // scale is no exact area filter), where the sharp mode is off by
            // up to a whole pixel's rounding; the edges are clamped.
            const double fair = 256.0 * target / sourceSize;
            for (int i = 1; i + 1 < sourceSize; ++i) {
                EXPECT_NEAR(share[static_cast<std::size_t>(i)], fair, 52.0)
                    << tw << "x" << th << (taps == &rows ? " row " : " column ") << i;
            }
        }
    }
}

TEST(Scaler, WholeMultiplesAreExactCopiesInEveryMode) {
    const auto source = distinctSource(320, 200);
    for (ScaleMode mode : {ScaleMode::even, ScaleMode::sharp, ScaleMode::integer}) {
        const auto target = scaleWhole(mode, source, 320, 200, 1280, 1000);
        for (int y = 0; y < 1000; ++y) {
            for (int x = 0; x < 1280; ++x) {
                ASSERT_EQ(target[static_cast<std::size_t>(y * 1280 + x)],
                          source[static_cast<std::size_t>((y / 5) * 320 + x / 4)])
                    << static_cast<int>(mode) << " at " << x << "," << y;
            }
        }
    }
}

TEST(Scaler, EvenBlendsOnlyNeighboursAndSharpBlendsNothing) {
    // Two colours in rows: the even mode's screen pixels are those colours
    // or a mix of them at the boundaries; the sharp mode shows only them.
    std::vector<uint32_t> source(320 * 200);
    for (int i = 0; i < 320 * 200; ++i) {
        source[static_cast<std::size_t>(i)] = (i / 320) % 2 ? 0xFFFFFFu : 0x000000u;
    }
    const auto sharp = scaleWhole(ScaleMode::sharp, source, 320, 200, 1280, 960);
    const auto even = scaleWhole(ScaleMode::even, source, 320, 200, 1280, 960);
    std::set<uint32_t> sharpColours(sharp.begin(), sharp.end());
    std::set<uint32_t> evenColours(even.begin(), even.end());
    EXPECT_EQ(sharpColours, (std::set<uint32_t>{0x000000u, 0xFFFFFFu}));
    EXPECT_GT(evenColours.size(), 2u);
    for (uint32_t c : evenColours) {
        const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        EXPECT_TRUE(r == g && g == b) << std::hex << c;  // greys between the two only
    }
    // Sharp: rows alternate 4 and 5 screen rows high; even: a fifth of the
    // screen rows at most are blends.
    int blended = 0;
    for (int y = 0; y < 960; ++y) {
        const uint32_t c = even[static_cast<std::size_t>(y * 1280)];
        blended += c != 0 && c != 0xFFFFFF;
    }
    EXPECT_GT(blended, 0);
    EXPECT_LE(blended, 960 / 4);
}

TEST(Scaler, ASpanRedrawnAloneMatchesTheWholeScale) {
    const auto before = distinctSource(320, 200);
    auto after = before;
    after[static_cast<std::size_t>(57 * 320 + 100)] = 0x123456;  // one changed pixel
    after[static_cast<std::size_t>(58 * 320 + 101)] = 0x654321;
    for (ScaleMode mode : {ScaleMode::even, ScaleMode::sharp}) {
        Scaler scaler;
        scaler.configure(mode, 320, 200, 1280, 960);
        std::vector<uint32_t> frame(1280 * 960);
        SDL_Rect whole = scaler.targetSpan(0, 0, 319, 199);
        scaler.scale(before.data(), whole, frame.data(), 1280 * 4);
        SDL_Rect span = scaler.targetSpan(100, 57, 101, 58);
        ASSERT_GT(span.w, 0);
        EXPECT_LE(span.w, 4 * 2 + 2);
        EXPECT_LE(span.h, 10 + 2);
        scaler.scale(after.data(), span, frame.data() + span.y * 1280 + span.x, 1280 * 4);
        EXPECT_EQ(frame, scaleWhole(mode, after, 320, 200, 1280, 960)) << static_cast<int>(mode);
    }
}

// On a target that is black already, rows that come out black are left
// untouched (a sentinel shows which), and every other row is as a plain
// scale draws it, blends of a black and a coloured row included.
TEST(Scaler, OnABlackTargetOnlyRowsThatAreNotBlackAreWritten) {
    auto source = distinctSource(320, 200);
    for (int y = 0; y < 200; ++y) {
        if (y < 60 || (y >= 100 && y < 150)) {
            std::fill_n(source.begin() + y * 320, 320, 0u);
        }
    }
    const uint32_t untouched = 0xDEADBEEF;
    for (ScaleMode mode : {ScaleMode::even, ScaleMode::sharp, ScaleMode::integer}) {
        const auto plain = scaleWhole(mode, source, 320, 200, 1280, 960);
        Scaler scaler;
        scaler.configure(mode, 320, 200, 1280, 960);
        std::vector<uint32_t> target(1280 * 960, untouched);
        const std::vector<SDL_Rect> written =
            scaler.scaleOntoBlack(source.data(), scaler.targetSpan(0, 0, 319, 199), target.data(), 1280 * 4);
        // The runs name exactly the rows written, whole rows, top to bottom.
        std::vector<bool> inRun(960, false);
        int lastEnd = -1;
        for (const SDL_Rect& run : written) {
            EXPECT_EQ(run.x, 0);
            EXPECT_EQ(run.w, 1280);
            EXPECT_GT(run.y, lastEnd) << "runs apart and in order";
            lastEnd = run.y + run.h;
            for (int y = run.y; y < run.y + run.h; ++y) inRun[static_cast<std::size_t>(y)] = true;
        }
        int skipped = 0;
        for (int y = 0; y < 960; ++y) {
            const bool rowBlack = std::all_of(plain.begin() + y * 1280, plain.begin() + (y + 1) * 1280,
                                              [](uint32_t pixel) { return pixel == 0; });
            for (int x = 0; x < 1280; x += 97) {
                const uint32_t got = target[static_cast<std::size_t>(y * 1280 + x)];
                ASSERT_EQ(got, rowBlack ? untouched : plain[static_cast<std::size_t>(y * 1280 + x)])
                    << static_cast<int>(mode) << " at " << x << "," << y;
            }
            EXPECT_EQ(inRun[static_cast<std::size_t>(y)], !rowBlack) << static_cast<int>(mode) << " row " << y;
            skipped += rowBlack;
        }
        EXPECT_GT(skipped, 960 / 3) << static_cast<int>(mode);
        EXPECT_EQ(written.size(), 2u) << "rows 60-99 and 150-199 of the source";
    }
}

TEST(Scaler, AnEmptyBoxNeedsNoDrawing) {
    Scaler scaler;
    scaler.configure(ScaleMode::even, 320, 200, 1280, 960);
    SDL_Rect span = scaler.targetSpan(320, 200, -1, -1);
    EXPECT_EQ(span.w * span.h, 0);
}

}  // namespace
}  // namespace volmark
