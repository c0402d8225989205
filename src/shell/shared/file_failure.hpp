#pragma once
// What a failed file operation means to the player: the message of the
// fatal stop. The one place that turns a file failure into the stop, so every
// loader and writer reads "open it, or stop". Beside the stop's screen, which
// names no file, one line on standard error says which file it was and why
// ("volmark: ./data/options.cfg: read-only"). It is written straight to the
// stream, not through the platform, so a replay records nothing of it. The
// same line, without "volmark: ", is the reason the stop's ProgramExit
// carries, for a program that shows it where no terminal is.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_services.hpp"

namespace volmark {

// The message the fatal stop shows for a failure of the given kind.
std::string_view fileFailureMessage(FileError error);

// Does nothing for FileError::none; otherwise writes "volmark: PATH: REASON"
// for the file services' last failure to standard error and stops with the
// kind's message.
void stopOnFileFailure(FileError error);

// For a fault that the reader found in a file's contents: records it with
// the file services, tells it, and stops with the message. Contents that came
// from no file (an empty path) stop with the message alone.
[[noreturn]] void stopForFileContents(const std::string& path, std::string reason,
                                      std::string_view message);

// Bytes taken from a file's contents as a stop's reason shows them: printable
// ASCII as it is, a backslash and a double quote escaped with a backslash,
// and every other byte (control codes, DEL, anything beyond ASCII, such as
// the byte-order mark some editors put first) as \xHH. Nothing invisible then
// hides in the line, none of it steers the terminal, and an item that looks
// like a number but holds more can be seen to.
std::string shownBytes(std::string_view bytes);

// The file operations a loader or writer uses, each stopping on failure:
// "Path not found", "File not found", "Path/File access error", "Disk full".
void openOrStop(InputFile& file, const std::string& name);
std::uintmax_t fileLengthOrStop(const std::string& name);
void replaceFileOrStop(const std::string& name, std::string_view contents);

}  // namespace volmark
