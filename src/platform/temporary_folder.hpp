#pragma once
// A folder of one's own for a while: made new and empty below the system's
// temporary folder, under a name no other process can take at the same time.
// The system's side lives in one folder per family of systems (posix/).

#include <string>

namespace volmark {

// Makes the folder, its name `prefix` followed by a few random characters;
// returns its path (without a trailing separator), or an empty string when
// no such folder could be made.
std::string makeTemporaryFolder(const std::string& prefix);

}  // namespace volmark
