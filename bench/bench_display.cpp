// Raster operations against the memory floors they are measured by:
// BM_Memcpy64000 and BM_Memset64000.

#include <benchmark/benchmark.h>

#include "display/raster.hpp"
#include "display/text.hpp"
#include "memory_floors.hpp"

namespace volmark {
namespace {

// Times a page clear, a full-page box, a sprite and a line of text beside a plain copy and fill of
// one page's bytes. Each drawing benchmark reuses one page made before its timed loop, so setup
// stays out of the figures.
void BM_Memcpy64000(benchmark::State& state) { bench::copyFloor(state, pageBytes); }
BENCHMARK(BM_Memcpy64000);

void BM_Memset64000(benchmark::State& state) { bench::fillFloor(state, pageBytes); }
BENCHMARK(BM_Memset64000);

void BM_ClearPage(benchmark::State& state) {
    Page page;
    int16_t colour = 0;
    for (auto _ : state) {
        clearPage(page, ++colour);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(page.data());
}
BENCHMARK(BM_ClearPage);

void BM_FillBoxFullPage(benchmark::State& state) {
    Page page;
    int16_t colour = 0;
    for (auto _ : state) {
        // Both corners are inclusive: columns 0 to 319 and rows 0 to 199 make 64000 pixels, the
        // same area as BM_ClearPage.
        fillBox(page, 0, 0, 319, 199, ++colour);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(page.data());
}
BENCHMARK(BM_FillBoxFullPage);

void BM_PutSprite64x64(benchmark::State& state) {
    // Two header words, the width times 8 (512) and the height, then 2048 words of two pixels
    // each.
    SpriteBank bank{64 * 8, 64};
    for (int i = 0; i < 64 * 64 / 2; ++i) {
        // Every fourth pixel transparent, as in a typical image.
        bank.push_back(static_cast<int16_t>((i % 2 ? 0x0500 : 0x0007)));
    }
    // Positions count from 1, so this is the bank's first word.
    SpriteImage image = imageAt(bank, 1);
    Page page;
    for (auto _ : state) {
        putSprite(page, 100, 60, image);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(page.data());
}
BENCHMARK(BM_PutSprite64x64);

void BM_DrawText30(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        // The string is 30 characters long.
        drawText(page, 10, 90, "Input number of players (2-6):", 247);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(page.data());
}
BENCHMARK(BM_DrawText30);

}  // namespace
}  // namespace volmark
