// The battlefield's hot paths against the memory floors they are measured by:
// the full playfield repaint against BM_Memcpy60800 (a copy of the same
// 320 x 190 bytes), and one flight step against BM_CopyToScreen (the SDL
// backend's page copy, in bench_sdl.cpp), since a step shows one page.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory_floors.hpp"
#include "battle/flight.hpp"
#include "battle/repaint.hpp"
#include "battle/terrain.hpp"
#include "display/raster.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

constexpr std::size_t playfieldBytes = pageWidth * 190;

// Words of one image of the given size whose pixels come from f(column, row).
template <typename F>
std::vector<int16_t> imageWords(int width, int height, F f) {
    std::vector<uint8_t> bytes;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) bytes.push_back(static_cast<uint8_t>(f(c, r)));
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    std::vector<int16_t> words{static_cast<int16_t>(width * 8), static_cast<int16_t>(height)};
    for (std::size_t i = 0; i < bytes.size(); i += 2) words.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return words;
}

// A match of six players on a generated landscape, with gun images whose
// outline is transparent and 64 by 64 ground and sky tiles.
void setUpBattlefield(int16_t type) {
    resetState();
    gunBank.clear();
    for (int k = 0; k < maxPlayers; ++k) {
        players[k].frame = static_cast<int16_t>(gunBank.size() + 1);
        std::vector<int16_t> gun = imageWords(9, 4, [k](int c, int r) { return (c + r) % 3 ? 60 + k : 0; });
        gunBank.insert(gunBank.end(), gun.begin(), gun.end());
    }
    tileBank = imageWords(64, 64, [](int c, int r) { return 100 + (c ^ r) % 16; });
    tileIndex = {1, static_cast<int16_t>(tileBank.size() + 1)};
    std::vector<int16_t> sky = imageWords(64, 64, [](int c, int r) { return 32 + (c + 2 * r) % 8; });
    tileBank.insert(tileBank.end(), sky.begin(), sky.end());
    terrainType = type;
    backgroundColour = 1, groundColour = 2, surfaceColour = 3, projectileColour = 15;
    lastPlayer = 5;
    seedRandom(4321.5f);
    placeGuns();
    generateTerrain();
}

void BM_Memcpy60800(benchmark::State& state) { bench::copyFloor(state, playfieldBytes); }
BENCHMARK(BM_Memcpy60800);

void repaintPlayfield(benchmark::State& state, int16_t type) {
    setUpBattlefield(type);
    for (auto _ : state) {
        repaint(0, 0, 319, 189);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(backPage.data());
}

void BM_RepaintPlayfieldColour(benchmark::State& state) { repaintPlayfield(state, 0); }
BENCHMARK(BM_RepaintPlayfieldColour);

void BM_RepaintPlayfieldTiled(benchmark::State& state) { repaintPlayfield(state, 1); }
BENCHMARK(BM_RepaintPlayfieldTiled);

// The SDL backend on its dummy driver when there is no display, made once and
// never destroyed: bench_sdl.cpp keeps its own instance, whose end shuts SDL
// down for both.
Platform& sdlBackend() {
    static SdlPlatform* instance = [] {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            setenv("SDL_VIDEODRIVER", "dummy", 0);
        }
        auto* created = new SdlPlatform(*new VideoStarted);
        created->setGraphicsMode();
        return created;
    }();
    return *instance;
}

// One step of a flight, as fireShot takes it minus the ESC test and the
// pause: the projectile and the column marker drawn, the page shown, the
// pixel repainted with the six guns, the marker erased, the projectile moved
// and the terrain read at its new pixel. The shot starts again whenever it
// lands, so every step is a real one.
void BM_FlightStep(benchmark::State& state) {
    installPlatform(&sdlBackend());
    setUpBattlefield(1);
    players[0].angle = 60;
    players[0].power = 250;
    Flight shot(players[0]);
    for (auto _ : state) {
        int16_t x = shot.column(), y = shot.row();
        putPixel(backPage, x, y, projectileColour);
        vLine(backPage, x, 189, 199, 7);
        copyToScreen(backPage);
        repaint(x, y, x, y);
        vLine(backPage, x, 189, 199, 0);
        shot.advance();
        if (getPixel(terrainPage, shot.column(), shot.row()) != 0 || shot.y >= pageHeight) {
            shot = Flight(players[0]);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlightStep);

}  // namespace
}  // namespace volmark
