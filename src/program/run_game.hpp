#pragma once
// The game run on a platform from start-up to its end, as every entry point
// of the program runs it (the desktop program, the replay verifier).

#include <string>

#include "platform/platform.hpp"

namespace volmark {

// Installs `game`, runs start-up with the data folder `dataPath` (with its
// trailing separator) until the program ends and returns the status
// it ended with: a ProgramExit's, or 1 after any other failure, which is
// reported on standard error. The platform is uninstalled before returning.
//
// `stopReason`, when given, receives the ProgramExit's reason: after a fatal
// stop that a file caused, the line naming the file and why
// ("./data/options.cfg: read-only"), as standard error has it after
// "volmark: "; empty after any other end. It is for the player who cannot
// see standard error (the desktop's message box, the page beside its
// console).
int runGame(Platform& game, const std::string& dataPath, std::string* stopReason = nullptr);

}  // namespace volmark
