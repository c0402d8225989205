// The screenshot's file name, the same for the desktop's F12 and the page's
// Screenshot button.

#include "platform/backend/screenshot_name.hpp"

#include <gtest/gtest.h>

namespace volmark {
namespace {

// std::tm counts years from 1900 and months from 0, so 2026 and 12 are stored as 126 and 11.
// Fields not set here, such as the weekday, stay zero.
std::tm timeOf(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(ScreenshotName, IsTheDateAndTimeAndTheAttempt) {
    EXPECT_EQ(screenshotName(timeOf(2026, 12, 21, 13, 45, 2)), "volmark-20261221-134502.png");
    // Attempt 1 gives the same name as leaving the attempt out; the suffix starts at 2, and it
    // isn't padded.
    EXPECT_EQ(screenshotName(timeOf(2026, 12, 21, 13, 45, 2), 1), "volmark-20261221-134502.png");
    EXPECT_EQ(screenshotName(timeOf(2026, 12, 21, 13, 45, 2), 2), "volmark-20261221-134502-2.png");
    EXPECT_EQ(screenshotName(timeOf(1999, 1, 5, 0, 0, 9), 12), "volmark-19990105-000009-12.png");
    EXPECT_EQ(screenshotName(timeOf(2000, 10, 31, 23, 59, 59)), "volmark-20001031-235959.png");
}

}  // namespace
}  // namespace volmark
