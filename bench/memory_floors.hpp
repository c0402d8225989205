#pragma once
// The memory floors the drawing benchmarks are measured against: one block
// copy or fill of the given size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace volmark::bench {

inline void copyFloor(benchmark::State& state, std::size_t bytes) {
    std::vector<uint8_t> from(bytes, 3), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(to.data());
}

inline void fillFloor(benchmark::State& state, std::size_t bytes) {
    std::vector<uint8_t> to(bytes);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(to.data(), ++value, bytes);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(to.data());
}

}  // namespace volmark::bench
