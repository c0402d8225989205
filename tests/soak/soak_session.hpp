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

SessionOutcome runSession(uint64_t seed);

}  // namespace volmark::soak
