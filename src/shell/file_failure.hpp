#pragma once
// What a failed file operation means to the player: the message of the
// fatal stop. The one place that turns a file failure into the stop, so every
// loader and writer reads "open it, or stop".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_services.hpp"

namespace volmark {

// The message the fatal stop shows for a failure of the given kind.
std::string_view fileFailureMessage(FileError error);

// Does nothing for FileError::none; otherwise stops with the kind's message.
void stopOnFileFailure(FileError error);

// The file operations a loader or writer uses, each stopping on failure:
// "Path not found", "File not found", "Path/File access error", "Disk full".
void openOrStop(InputFile& file, const std::string& name);
std::uintmax_t fileLengthOrStop(const std::string& name);
void replaceFileOrStop(const std::string& name, std::string_view contents);

}  // namespace volmark
