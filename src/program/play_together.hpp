#pragma once
// --host, --join and --watch: this device's replica of a session carried by
// a relay, the game run on it over the desktop's backend. Only these
// options open a socket.
//
// --host without --relay runs a relay inside the program, listening on
// every network of the machine (or at --listen's address only) at port
// 8470, or any free one when that is taken; the room and the relay close
// with the program, every device told why.

#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "program/command_line.hpp"

namespace volmark {

// Plays the session the command line asks for on `backend`, with the data
// folder `dataFolder` for a host's header. At the end the session's log is
// written to `recording` when there is one (--record). Returns the status
// the program ends with; says on standard error why a session could not be
// played.
int playTogether(const CommandLine& line, Platform& backend, const std::string& dataFolder, std::FILE* recording,
                 std::string* stopReason);

}  // namespace volmark
