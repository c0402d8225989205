#pragma once
// One device's replica from the session's header to its end: the private
// copy of the data folder made from the header (never from the device's own
// kept settings), and the game run there on the session platform, run again
// from the log's beginning whenever the device has to rejoin.

#include <functional>
#include <string>

#include "platform/platform.hpp"
#include "program/session/session_platform.hpp"

namespace volmark::session {

// Runs the game on `game` from start-up with the data folder `dataPath`
// until it ends, and returns the status it ended with (the program's
// runGame).
using RunGame = std::function<int(Platform& game, const std::string& dataPath)>;

// The start of a new session's log, from the device that starts it: the
// signature and the header, which carries the data folder `dataDirectory`
// whole (as a recording's does), the program's version and the seed (the
// clock's first reading).
std::string startOfLog(const std::string& programVersion, const std::string& dataDirectory, double seed);

// Returns the status the device's program ends with. `ownDataFolder` gives
// the pictures a format 1 header names only by digest. When the session
// cannot be played at all (it closed first, another program version plays
// it), returns 1 with `problem` saying why.
int runReplica(SessionPlatform& platform, const RunGame& run, const std::string& ownDataFolder,
               std::string& problem);

}  // namespace volmark::session
