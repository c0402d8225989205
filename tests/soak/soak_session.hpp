#pragma once
// One soak session: the whole program from start-up to the credits in a
// private copy of the shipped data directory, played by a SoakPlayer.

#include <cstdint>
#include <string>

#include "soak/soak_player.hpp"

namespace volmark::soak {

struct SessionOutcome {
    std::string failure;  // empty when the session ran clean
    SessionCounts counts;
};

// Plays the session of the seed. With a replay path, the session is also
// recorded there as `volmark --play` plays it back (from a folder whose
// data/ holds the shipped data): a failing session's file ends where it
// failed, without its closing record.
SessionOutcome runSession(uint64_t seed, const std::string& replayPath = {});

}  // namespace volmark::soak
