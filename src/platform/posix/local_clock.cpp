/*
 * Reads the system clock as local time, either as seconds since midnight in steps of a hundredth
 * or as calendar fields.
 */
#include "platform/backend/local_clock.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace volmark {

double secondsSinceLocalMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
    // to_time_t may round up, which makes the fraction negative; the clamp then gives 0. At
    // 01:02:03.456 the result is 3600 + 120 + 3 + 0.45 = 3723.45.
    const auto hundredths = std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(fraction).count() / 10, 0, 99);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(hundredths) / 100.0;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace volmark
