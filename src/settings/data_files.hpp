#pragma once
// Opening the data directory's files with the game's failure messages: every
// failure is a fatal stop with the message a player sees.

#include <cstdint>
#include <fstream>
#include <string>

namespace volmark {

// Opens the named file for reading as bytes. Stops with "Path not found" when
// its directory does not exist, "File not found" when the file does not, and
// "Path/File access error" when it is a directory or cannot be read.
std::ifstream openForReading(const std::string& name);

// The length in bytes of a file that openForReading() accepts.
std::uintmax_t fileLength(const std::string& name);

}  // namespace volmark
