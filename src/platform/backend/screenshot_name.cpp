/*
 * Builds a screenshot's file name from a calendar time and an attempt number.
 */
#include "platform/backend/screenshot_name.hpp"

#include <cstdio>

namespace volmark {

std::string screenshotName(const std::tm& time, int attempt) {
    char stamp[32];
    // std::tm counts years from 1900 and months from 0: 125 and 0 print as 202501.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", time.tm_year + 1900,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    std::string name = "volmark-" + std::string(stamp);
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return name + ".png";
}

}  // namespace volmark
