#pragma once
// The pacing delay: every animation speed and timed wait of the game.

#include <cstdint>

namespace volmark {

// Length of each counting-loop iteration of pause(), so the shipped delay
// scale of 10000 makes pause(n) last about n milliseconds.
constexpr int64_t pauseIterationMicroseconds = 100;

// The number of iterations pause(n) counts at the given delay scale:
// (delayScale * n) div 1000 + 1 for a product of 0 or more, 0 otherwise.
int64_t pauseIterations(int32_t scale, int16_t n);

// Spends pauseIterations(delayScale, n) iterations of fixed length.
void pause(int16_t n);

}  // namespace volmark
