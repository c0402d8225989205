#include "shell/shared/random.hpp"

#include <bit>
#include <cstdint>
#include <random>

namespace volmark {

namespace {

std::mt19937 generator;
std::function<float()> scripted;

}  // namespace

void seedRandom(float secondsSinceMidnight) {
    double seed = secondsSinceMidnight;
    uint64_t bits = std::bit_cast<uint64_t>(seed);
    std::seed_seq sequence{static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    generator.seed(sequence);
}

float randomDraw() {
    if (scripted) {
        return scripted();
    }
    // 24 random bits scaled by 2^-24 give every float step of [0, 1) and
    // never 1.0, which the library's canonical float draw can return.
    return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
}

void setRandomSource(std::function<float()> source) { scripted = std::move(source); }

void resetRandom() {
    scripted = nullptr;
    generator = std::mt19937{};
}

}  // namespace volmark
