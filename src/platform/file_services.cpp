// The file layer's portable part: reading and lengths through the standard
// library, the checks made before a file is written or replaced, and the
// record of the last failure. The writing itself goes to the system's own
// calls (file_system_calls.hpp, one folder per family of systems).

#include "platform/file_services.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ascii.hpp"
#include "platform/file_system_calls.hpp"

namespace volmark {

namespace fs = std::filesystem;

namespace {

FileFailure lastFailure;
BeforeRead beforeRead = nullptr;
std::string renamedFolder, folderShownAs;

// Names and reasons may carry bytes of a damaged file: control codes become
// '?', so whoever shows the failure (a terminal, a page) is never steered
// by them.
std::string printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// What is done before a file is read (setBeforeRead).
void beforeReading(const std::string& name) {
    if (beforeRead != nullptr) {
        beforeRead(name);
    }
}

// Records the failure, if it is one, and hands the kind on.
FileError recorded(FileError error, const std::string& name, std::string reason) {
    if (error != FileError::none) {
        noteFileFailure(name, std::move(reason));
    }
    return error;
}

std::string reasonOf(const std::error_code& error) { return system_files::reasonOf(error.value()); }

// The directory a name lives in; a bare name lives in the working directory.
fs::path directoryOf(const fs::path& name) {
    fs::path directory = name.parent_path();
    return directory.empty() ? fs::path(".") : directory;
}

// The name's status, when it is a plain file, or why it is not. Directories,
// devices and pipes are no data files; a pipe would also block a read for
// good.
FileError plainFile(const fs::path& name, fs::file_status& file, std::string& reason) {
    std::error_code error;
    file = fs::status(name, error);
    if (file.type() == fs::file_type::not_found) {
        reason = "no such file";
        return FileError::fileNotFound;
    }
    if (error) {
        reason = reasonOf(error);
        return FileError::accessDenied;
    }
    if (!fs::is_regular_file(file)) {
        reason = fs::is_directory(file) ? "a folder, not a file" : "not a plain file";
        return FileError::accessDenied;
    }
    return FileError::none;
}

// A plain file in an existing directory, or why not.
FileError readableFile(const fs::path& name, std::string& reason) {
    std::error_code error;
    fs::file_status directory = fs::status(directoryOf(name), error);
    if (directory.type() == fs::file_type::not_found) {
        reason = "no such folder";
        return FileError::pathNotFound;
    }
    if (!error && !fs::is_directory(directory)) {
        reason = "its folder is a file";
        return FileError::pathNotFound;
    }
    if (error) {
        reason = reasonOf(error);  // e.g. a directory we may not search
        return FileError::accessDenied;
    }
    fs::file_status file;
    return plainFile(name, file, reason);
}

// The file that will be replaced, after the checks a delete by name would
// make: it must exist, be a plain file and not be read-only. Read-only is
// judged by the permission bits, not by trying, so that a user who may write
// anything (root) still sees the file's read-only mark respected.
FileError replaceTarget(const fs::path& name, fs::path& target, fs::perms& permissions,
                        std::string& reason) {
    fs::file_status file;
    // No such file also when the directory is missing.
    if (FileError error = plainFile(name, file, reason); error != FileError::none) {
        return error;
    }
    if ((file.permissions() & fs::perms::owner_write) == fs::perms::none) {
        reason = "read-only";
        return FileError::accessDenied;
    }
    permissions = file.permissions();
    target = name;
    // Replace what a link points to, not the link, so the link stays.
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(name, error))) {
        target = fs::canonical(name, error);
        if (error) {
            reason = reasonOf(error);
            return FileError::accessDenied;
        }
    }
    return FileError::none;
}

}  // namespace

std::string system_files::reasonOf(int errorNumber) {
    std::string text = std::generic_category().message(errorNumber);
    if (!text.empty()) {
        text[0] = asciiLower(text[0]);
    }
    return text;
}

bool isBareFileName(std::string_view name) {
    if (name == "." || name == "..") {
        return false;
    }
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

InputFile::~InputFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

FileError InputFile::open(const std::string& name) {
    beforeReading(name);
    std::string reason;
    if (FileError error = readableFile(name, reason); error != FileError::none) {
        return recorded(error, name, std::move(reason));
    }
    file_ = std::fopen(name.c_str(), "rb");
    if (file_ == nullptr) {
        return recorded(FileError::accessDenied, name, system_files::reasonOf(errno));
    }
    return FileError::none;
}

std::size_t InputFile::read(char* into, std::size_t count) {
    // Bytes already taken into the stream buffer come first.
    std::size_t buffered = std::min<std::size_t>(count, static_cast<std::size_t>(egptr() - gptr()));
    std::copy(gptr(), gptr() + buffered, into);
    gbump(static_cast<int>(buffered));
    if (file_ == nullptr || buffered == count) {
        return buffered;
    }
    return buffered + std::fread(into + buffered, 1, count - buffered, file_);
}

InputFile::int_type InputFile::underflow() {
    if (file_ == nullptr) {
        return traits_type::eof();
    }
    std::size_t got = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (got == 0) {
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
}

FileError fileLength(const std::string& name, std::uintmax_t& length) {
    beforeReading(name);
    std::string reason;
    if (FileError error = readableFile(name, reason); error != FileError::none) {
        return recorded(error, name, std::move(reason));
    }
    std::error_code error;
    length = fs::file_size(name, error);
    return error ? recorded(FileError::accessDenied, name, reasonOf(error)) : FileError::none;
}

FileError writeNewFile(const std::string& name, std::string_view contents) {
    std::string reason;
    FileError error = system_files::createNew(name, contents, reason);
    return recorded(error, name, std::move(reason));
}

FileError deleteFile(const std::string& name) {
    std::string reason;
    FileError error = system_files::remove(name, reason);
    return recorded(error, name, std::move(reason));
}

FileError replaceFile(const std::string& name, std::string_view contents) {
    fs::path target;
    fs::perms permissions{};
    std::string reason;
    FileError error = replaceTarget(name, target, permissions, reason);
    if (error == FileError::none) {
        error = system_files::replaceDurably(target, permissions, contents, reason);
    }
    return recorded(error, name, std::move(reason));
}

void setBeforeRead(BeforeRead step) { beforeRead = step; }

const FileFailure& lastFileFailure() { return lastFailure; }

void noteFileFailure(std::string path, std::string reason) {
    if (!renamedFolder.empty() && path.starts_with(renamedFolder)) {
        path = folderShownAs + path.substr(renamedFolder.size());
    }
    lastFailure = FileFailure{printable(std::move(path)), printable(std::move(reason))};
}

void nameFolderInFailures(std::string folder, std::string shownAs) {
    renamedFolder = std::move(folder);
    folderShownAs = std::move(shownAs);
}

void resetFileServices() {
    setLowLevelWrite(nullptr);
    lastFailure = {};
}

}  // namespace volmark
