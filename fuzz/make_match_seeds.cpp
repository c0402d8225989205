// Writes the seed inputs of the match-start fuzz target from the shipped data
// files: matches of 2 to 6 players with tiled and coloured terrain, steep,
// flat, still and full-power shots, with and without scripted draws.
//
//   make_match_seeds <data directory> <output directory>
//
// The output is committed under fuzz/corpus/fuzz_match_start/.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "match_input.hpp"

namespace {

using volmark::fuzz::MatchInput;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped options line with the tile file renamed to the target's fixed
// tile name and the terrain type chosen.
std::string optionsFor(std::string options, bool tiled) {
    std::size_t comma = options.find(',');
    options.replace(0, comma, tiled ? " 1 " : " 0 ");
    std::size_t dot = options.find(".PUT");
    std::size_t start = options.rfind(',', dot) + 1;
    while (options[start] == ' ') ++start;
    options.replace(start, dot + 4 - start, volmark::fuzz::tileFileName);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data directory> <output directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data = argv[1], out = argv[2];
    std::filesystem::create_directories(out);
    const std::string options = readFile(data / "options.cfg");

    struct Seed {
        const char* name;
        int players, shooter, angle, power;
        bool tiled;
        const char* tile;  // the shipped file used as the tile file
        int draws;         // scripted draws; 0 leaves every draw to the target
    };
    const Seed seeds[] = {
        {"two-players-straight-up", 2, 0, 90, 320, true, "GRASS.PUT", 0},
        {"three-players-steep", 3, 1, 46, 200, true, "ROCK.PUT", 1600},
        {"six-players-still-shot", 6, 5, 0, 0, false, "SAND.PUT", 0},
        {"four-players-flat-left", 4, 2, 180, 150, false, "2.gfx", 3000},
        {"five-players-small-tiles", 5, 4, 120, 280, true, "3.gfx", 0},
    };
    std::mt19937 generator;
    for (const Seed& seed : seeds) {
        MatchInput input;
        input.players = seed.players;
        input.shooter = seed.shooter;
        input.angle = static_cast<int16_t>(seed.angle);
        input.power = static_cast<int16_t>(seed.power);
        for (int i = 0; i < seed.draws; ++i) {
            input.draws.push_back(static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f));
        }
        input.files = {optionsFor(options, seed.tiled), readFile(data / "1.gfx"), readFile(data / "2.gfx"),
                       readFile(data / "3.gfx"),         readFile(data / "4.gfx"), readFile(data / seed.tile)};
        std::ofstream(out / seed.name, std::ios::binary) << volmark::fuzz::encodeMatchInput(input);
    }
    return 0;
}
