#pragma once
// The player's clock: the local time of day, for the game and for the
// screenshots' names. The system's call for the local time lives in posix/.

#include <ctime>

namespace volmark {

// Seconds since local midnight, in whole hundredths, as the game reads them.
double secondsSinceLocalMidnight();

// The local date and time now, to the second.
std::tm localTimeNow();

}  // namespace volmark
