#pragma once
// The game's files on the machine's file system: reading a data file whole or
// in parts, its length, writing a new file, deleting one, and replacing a
// file so that its old contents survive any failure. Every operation reports
// a failure by its kind; what a kind means to the player (the message of the
// fatal stop) is decided by the caller. The last failure is also kept here
// with its file and reason, so whoever tells the player can say which file
// and why. The system's side of writing lives in one folder per family of
// systems (posix/); this header is the same for all.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>

namespace volmark {

enum class FileError {
    none,
    fileNotFound,  // no such file (for writing: also when its directory is missing)
    pathNotFound,  // the directory a file is read from does not exist
    accessDenied,  // a directory, device or pipe, read-only, or refused by the system
    diskFull,      // the bytes could not all be written and made durable
};

// A data file open for reading. It is a stream buffer, so a std::istream over
// it reads bytes in order; read() takes a block at once.
class InputFile : public std::streambuf {
public:
    InputFile() = default;
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a plain file in an existing directory.
    FileError open(const std::string& name);
    // Reads up to `count` bytes; returns how many came (fewer at the end).
    std::size_t read(char* into, std::size_t count);

protected:
    int_type underflow() override;

private:
    std::FILE* file_ = nullptr;
    char buffer_[4096];
};

// Whether a name is a bare file name, naming a file of a directory and
// nothing else: no directory part, no drive, not "." or "..", no NUL.
bool isBareFileName(std::string_view name);

// The length in bytes of a file that InputFile::open() accepts.
FileError fileLength(const std::string& name, std::uintmax_t& length);

// Creates a file that must not exist yet, writes the bytes and makes them
// durable. On failure nothing is left under the name.
FileError writeNewFile(const std::string& name, std::string_view contents);

// Deletes a file by name.
FileError deleteFile(const std::string& name);

// Replaces the contents of an existing file so that the old contents survive
// any failure: the new bytes go to a hidden temporary file in the same
// directory, reach the disk, and only then take the old file's name. Fails,
// always before the old file is touched and with no temporary file left, with
//   fileNotFound  when the file (or its directory) does not exist,
//   accessDenied  when it is read-only (no owner write permission), not a
//                 plain file, or cannot be replaced,
//   diskFull      when the new bytes cannot be written.
// A file reached through a symbolic link is replaced where the link points.
FileError replaceFile(const std::string& name, std::string_view contents);

// The file behind the last failure: the name as the caller gave it, and why,
// in the system's words where the system gave the reason ("no such file",
// "read-only", "no space left on device", "file too short"). Control codes
// in either are kept as '?', so both can be shown as they are.
struct FileFailure {
    std::string path;
    std::string reason;
    bool operator==(const FileFailure&) const = default;
};

// The failure most recently recorded by a file operation above or by
// noteFileFailure(); an empty path when there has been none since the reset.
const FileFailure& lastFileFailure();

// Records a fault that the reader of a file found in its contents (it ends
// too early, holds no number where one belongs), so the same place knows it.
void noteFileFailure(std::string path, std::string reason);

// Failures of files below `folder` are kept naming them below `shownAs`
// instead. A replay plays in a private copy of the data folder, and the
// player reads the names the recording was made with ("./data/delay.cfg"),
// not the copy's temporary path. An empty `folder` keeps names as given.
// It holds until changed, across resetFileServices().
void nameFolderInFailures(std::string folder, std::string shownAs);

// What opening a file for reading (InputFile::open, fileLength) does
// first, before the file is looked at, with the name as given; nothing
// until one is set, and nullptr takes it away. It holds across
// resetFileServices(). A browser page, whose file system lasts only as long
// as the page, brings in the copy of a settings file that the browser keeps
// this way, so each read sees what another tab stored last
// (platform/web/browser_storage).
using BeforeRead = void (*)(const std::string& name);
void setBeforeRead(BeforeRead step);

// The low-level write that writing uses, shaped like POSIX write(): returns
// the number of bytes written, or -1 with errno set. Tests install their own
// to make writes fail or come up short; nullptr puts back the system's write.
using LowLevelWrite = std::ptrdiff_t (*)(int descriptor, const void* bytes, std::size_t count);
void setLowLevelWrite(LowLevelWrite write);

// Back to the start of the run: the system's own write, no failure recorded.
void resetFileServices();

}  // namespace volmark
