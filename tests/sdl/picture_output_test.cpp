// The two ways a picture reaches a window without graphics hardware: written
// into the window's own surface (the backend's choice) and through SDL's
// software renderer (asked for with SDL_RENDER_DRIVER). Both must show the
// same pixels, for a whole picture, for a change to part of it, and for the
// text console after the picture.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sdl_backend.hpp"

namespace volmark {
namespace {

using Picture = std::array<uint8_t, pictureBytes>;

Picture stripes() {
    Picture page;
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<uint8_t>((i / 320) % 16 + (i % 320) / 40);
    }
    return page;
}

struct Shown {
    std::string output;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// A session on a backend whose pictures reach the window the given way
// (empty: the backend's own choice), returning what the window shows after
// each step.
std::vector<Shown> session(const char* renderDriver, ScaleMode mode) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (renderDriver != nullptr) {
        setenv("SDL_RENDER_DRIVER", renderDriver, 1);
    }
    SdlBackend backend(DisplayOptions{false, mode});
    unsetenv("SDL_RENDER_DRIVER");
    std::vector<Shown> steps;
    auto look = [&] {
        backend.presentNow();
        Shown shown;
        shown.output = backend.presenter().rendererName();
        shown.pixels = backend.presenter().readPresented(shown.width, shown.height);
        steps.push_back(shown);
    };
    backend.setGraphicsMode();
    Picture page = stripes();
    backend.showPage(page);
    look();
    for (int y = 90; y < 110; ++y) {
        for (int x = 150; x < 170; ++x) {
            page[static_cast<std::size_t>(y * 320 + x)] = 15;
        }
    }
    backend.showPage(page);
    look();
    backend.setTextMode();
    testing::internal::CaptureStdout();
    backend.printLine("Thanks for playing", ConsoleStream::out);
    testing::internal::GetCapturedStdout();
    look();
    return steps;
}

class BothOutputs : public testing::TestWithParam<ScaleMode> {};

TEST_P(BothOutputs, ShowTheSamePixels) {
    const std::vector<Shown> surface = session(nullptr, GetParam());
    const std::vector<Shown> renderer = session("software", GetParam());
    ASSERT_EQ(surface.size(), renderer.size());
    EXPECT_EQ(surface.front().output, "window surface");
    EXPECT_EQ(renderer.front().output, "software");
    for (std::size_t step = 0; step < surface.size(); ++step) {
        ASSERT_EQ(surface[step].width, renderer[step].width) << step;
        ASSERT_EQ(surface[step].height, renderer[step].height) << step;
        ASSERT_FALSE(surface[step].pixels.empty()) << step;
        EXPECT_TRUE(surface[step].pixels == renderer[step].pixels) << "step " << step;
    }
}

std::string modeName(const testing::TestParamInfo<ScaleMode>& info) {
    switch (info.param) {
        case ScaleMode::even:
            return "even";
        case ScaleMode::sharp:
            return "sharp";
        case ScaleMode::integer:
            return "integer";
    }
    return "other";
}

INSTANTIATE_TEST_SUITE_P(Modes, BothOutputs,
                         testing::Values(ScaleMode::even, ScaleMode::sharp, ScaleMode::integer), modeName);

}  // namespace
}  // namespace volmark
