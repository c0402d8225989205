#pragma once
// Opening the data directory's files with the game's failure messages: every
// failure is a fatal stop with the message a player sees.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace volmark {

// Opens the named file for reading as bytes. Stops with "Path not found" when
// its directory does not exist, "File not found" when the file does not, and
// "Path/File access error" when it is a directory or cannot be read.
std::ifstream openForReading(const std::string& name);

// The length in bytes of a file that openForReading() accepts.
std::uintmax_t fileLength(const std::string& name);

// Replaces the contents of an existing file with the given bytes so that the
// old contents survive any failure: the new bytes go to a temporary file in
// the same directory, reach the disk, and only then take the old file's name.
// Stops, always before the old file is touched and with no temporary file
// left behind, with
//   "File not found"         when the file (or its directory) does not exist,
//   "Path/File access error" when it is read-only (no owner write permission),
//                            not a plain file, or cannot be replaced,
//   "Disk full"              when the new bytes cannot be written.
void replaceFile(const std::string& name, std::string_view contents);

// The low-level write that replaceFile() uses, shaped like POSIX write():
// returns the number of bytes written, or -1 with errno set. Tests install
// their own to make writes fail or come up short; nullptr puts back the
// system's write.
using LowLevelWrite = std::ptrdiff_t (*)(int descriptor, const void* bytes, std::size_t count);
void setLowLevelWrite(LowLevelWrite write);

}  // namespace volmark
