#pragma once
// The fatal-error stop and the end of the program.

#include <string>
#include <string_view>

namespace volmark {

// Messages of the fatal-error stop.
namespace message {
constexpr std::string_view fileNotFound = "File not found";
constexpr std::string_view pathNotFound = "Path not found";
constexpr std::string_view accessError = "Path/File access error";
constexpr std::string_view pastEnd = "Input past end of file";
constexpr std::string_view overflow = "Overflow";
constexpr std::string_view diskFull = "Disk full";
constexpr std::string_view subscript = "Subscript out of range";
// A numeric settings item whose text is no number at all ("abc", "1x2", or nothing).
constexpr std::string_view badSettingsNumber = "Bad number in settings file";
// An image file whose sizes cannot describe images inside its bank.
constexpr std::string_view badImageFile = "Bad image file";
// A tile file setting that names anything but a file of the data directory.
constexpr std::string_view badTileFileName = "Bad tile file name";
}  // namespace message

// Switches the key table off, shows the message and "Hit any key to return to
// system" on the current screen (and on standard error), waits for a key and
// ends the program with status 1. `reason`, the line that named the file
// behind the stop and why when there was one, goes with the end (the
// ProgramExit's reason) to whoever tells the player beyond the screen.
[[noreturn]] void fatalStop(std::string_view message, std::string reason = {});

// Ends the program with the given status (throws ProgramExit for main).
[[noreturn]] void endProgram(int status);

}  // namespace volmark
