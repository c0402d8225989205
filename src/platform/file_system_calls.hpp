#pragma once
// What the file services need from the system beneath them, for writing:
// creating a file exclusively, replacing one durably, deleting one. Each
// family of systems implements these in a folder of its own (posix/ serves
// Linux, the other Unix systems and the browser's file system); the checks
// and the failure record around them in file_services.cpp are the same for
// all. The file services, the system calls in posix/ and the browser's
// settings store (web/, which hooks into the replace) include this header.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_services.hpp"

namespace volmark::system_files {

// Creates `name`, which must not exist yet, writes the bytes, makes them
// durable and closes the file. On failure nothing is left under the name.
// A failure's reason is put into `reason`.
FileError createNew(const std::string& name, std::string_view contents, std::string& reason);

// Puts `contents` in place of the plain file `target` (no link) so that the
// old contents survive any failure: the bytes go to a new hidden file in the
// same directory with `permissions`, reach the disk, and only then take the
// old file's name. On failure no temporary file is left.
FileError replaceDurably(const std::filesystem::path& target, std::filesystem::perms permissions,
                         std::string_view contents, std::string& reason);

// What replaceDurably() does last, once the new file stands under its name;
// nothing until one is set. Its failure is the replace's. A browser page,
// whose file system lasts only as long as the page, keeps its settings files
// in the browser's storage this way (platform/web/browser_storage).
using AfterReplace = FileError (*)(const std::filesystem::path& target, std::string_view contents,
                                   std::string& reason);
void setAfterReplace(AfterReplace step);

// Deletes one file (never a directory) by name.
FileError remove(const std::string& name, std::string& reason);

// The system's reason for an error number, as the file failure record gives
// it (lower case first letter: "no space left on device").
std::string reasonOf(int errorNumber);

}  // namespace volmark::system_files
