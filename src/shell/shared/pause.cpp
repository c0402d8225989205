#include "shell/shared/pause.hpp"

#include "platform/platform.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

int64_t pauseIterations(int32_t scale, int16_t n) {
    // The counting loop runs while counter <= scale * n / 1000, counting from
    // 0: floor(limit) + 1 times, none for a negative limit. The product needs
    // 48 bits and the quotient is exact enough in double that this integer
    // form gives the same count for every input.
    int64_t product = static_cast<int64_t>(scale) * n;
    return product < 0 ? 0 : product / 1000 + 1;
}

void pause(int16_t n) {
    platform().waitMicroseconds(pauseIterations(delayScale, n) * pauseIterationMicroseconds);
}

}  // namespace volmark
