// The SDL backend: what a page copy costs (against BM_Memcpy64000), what one
// presentation costs, and how exactly a pause keeps its time (and at what
// processor use). Runs on the display in DISPLAY, or on SDL's dummy driver
// when there is none; run it under Xvfb to measure a real X server.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sdl/sdl_platform.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

SdlPlatform& backend() {
    static std::unique_ptr<SdlPlatform> instance = [] {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            setenv("SDL_VIDEODRIVER", "dummy", 0);
        }
        static VideoStarted video;
        auto created = std::make_unique<SdlPlatform>(video);
        installPlatform(created.get());
        created->setGraphicsMode();
        return created;
    }();
    return *instance;
}

using Picture = std::array<uint8_t, pictureBytes>;

Picture patternPage(uint8_t seed) {
    Picture page;
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    return page;
}

void BM_CopyToScreen(benchmark::State& state) {
    SdlPlatform& sdl = backend();
    Picture page = patternPage(1);
    for (auto _ : state) {
        sdl.showPage(page);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyToScreen);

// Convert 320x200 indices to RGB888, upload, scale to the window, present.
void BM_PresentFrame(benchmark::State& state) {
    SdlPlatform& sdl = backend();
    Picture pages[2] = {patternPage(1), patternPage(2)};
    int which = 0;
    for (auto _ : state) {
        sdl.showPage(pages[which ^= 1]);
        sdl.presentNow();
    }
    int width = 0, height = 0;
    sdl.presenter().readPresented(width, height);
    state.SetLabel(std::string(sdl.presenter().rendererName()) + " " + std::to_string(width) +
                   "x" + std::to_string(height));
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// pause(n) at the shipped delay scale of 10000: (10000 n) div 1000 + 1
// iterations of 100 us. Reports how far each pause strayed from that length
// (median and worst, in microseconds) and the processor use while pausing.
// With the second argument 1, a new page is shown before every pause, as in
// a projectile's flight, so presentations fall inside the pauses.
void BM_PauseAccuracy(benchmark::State& state) {
    SdlPlatform& sdl = backend();
    const auto n = static_cast<int16_t>(state.range(0));
    const bool showing = state.range(1) != 0;
    delayScale = 10000;
    const double wanted = static_cast<double>(pauseIterations(delayScale, n) *
                                              pauseIterationMicroseconds);
    Picture pages[2] = {patternPage(1), patternPage(2)};
    int which = 0;
    std::vector<double> errors;
    double wall = 0;
    const double cpuBefore = cpuSeconds();
    for (auto _ : state) {
        if (showing) {
            // As in a flight: show the step, look at ESC (a poll, which
            // presents when due), pause.
            sdl.showPage(pages[which ^= 1]);
            sdl.pollEvents();
        }
        auto start = std::chrono::steady_clock::now();
        pause(n);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        wall += took.count();
        errors.push_back(took.count() * 1e6 - wanted);
    }
    const double cpu = cpuSeconds() - cpuBefore;
    std::sort(errors.begin(), errors.end(),
              [](double a, double b) { return std::abs(a) < std::abs(b); });
    state.counters["wanted_us"] = wanted;
    state.counters["median_err_us"] = errors[errors.size() / 2];
    state.counters["worst_err_us"] = errors.back();
    state.counters["late_over_500us_pct"] =
        100.0 * static_cast<double>(std::count_if(errors.begin(), errors.end(),
                                                  [](double e) { return e > 500.0; })) /
        static_cast<double>(errors.size());
    state.counters["cpu_pct"] = 100.0 * cpu / wall;
}

// Each pause length gets about a second of samples.
BENCHMARK(BM_PauseAccuracy)->Args({2, 0})->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PauseAccuracy)->Args({15, 0})->Iterations(70)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PauseAccuracy)->Args({100, 0})->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PauseAccuracy)->Args({2, 1})->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PauseAccuracy)->Args({15, 1})->Iterations(70)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace volmark
