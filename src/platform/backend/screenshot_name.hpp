#pragma once
// The name a screenshot is saved under, the same in both builds: the F12
// screenshot of the desktop backend and the page's Screenshot button.

#include <ctime>
#include <string>

namespace volmark {

// "volmark-YYYYMMDD-HHMMSS.png" for the local time; from the second attempt
// on, "-2", "-3" and so on before the extension.
std::string screenshotName(const std::tm& time, int attempt = 1);

}  // namespace volmark
