#pragma once
// The program's name and version, from the project's version in the build:
// what --version prints and what a recording writes into its header, so that
// playback can tell a replay recorded by another version.

#include <string>

namespace volmark {

// "volmark 1.0", without a line end.
std::string programVersion();

}  // namespace volmark
