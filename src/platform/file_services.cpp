// The file layer. Reading and lengths use the standard library; writing
// speaks to the system directly (POSIX), since the standard library cannot
// force bytes to the disk, and a settings file must never be lost: deleting
// the old file and then writing the new one would leave nothing behind when
// the disk fills or the machine stops in between.

#include "platform/file_services.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace volmark {

namespace fs = std::filesystem;

namespace {

// The directory a name lives in; a bare name lives in the working directory.
fs::path directoryOf(const fs::path& name) {
    fs::path directory = name.parent_path();
    return directory.empty() ? fs::path(".") : directory;
}

// A plain file in an existing directory, or why not.
FileError readableFile(const fs::path& name) {
    std::error_code error;
    fs::file_status directory = fs::status(directoryOf(name), error);
    if (directory.type() == fs::file_type::not_found || (!error && !fs::is_directory(directory))) {
        return FileError::pathNotFound;
    }
    if (error) {
        return FileError::accessDenied;  // e.g. a directory we may not search
    }
    fs::file_status file = fs::status(name, error);
    if (file.type() == fs::file_type::not_found) {
        return FileError::fileNotFound;
    }
    // Directories, devices and pipes are no data files; a pipe would also
    // block the read for good.
    if (error || !fs::is_regular_file(file)) {
        return FileError::accessDenied;
    }
    return FileError::none;
}

std::ptrdiff_t systemWrite(int descriptor, const void* bytes, std::size_t count) {
    return ::write(descriptor, bytes, count);
}

LowLevelWrite lowLevelWrite = systemWrite;

bool writeAll(int descriptor, std::string_view contents) {
    const char* next = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        std::ptrdiff_t written = lowLevelWrite(descriptor, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;  // an error, or no progress at all
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

FileError createFailure(int error) {
    return error == ENOSPC || error == EDQUOT ? FileError::diskFull : FileError::accessDenied;
}

// Writes, syncs and closes; on failure the descriptor is closed too.
FileError fillAndClose(int descriptor, std::string_view contents) {
    if (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0) {
        ::close(descriptor);
        return FileError::diskFull;
    }
    return ::close(descriptor) == 0 ? FileError::none : FileError::diskFull;
}

// The file that will be replaced, after the checks a delete by name would
// make: it must exist, be a plain file and not be read-only. Read-only is
// judged by the permission bits, not by trying, so that a user who may write
// anything (root) still sees the file's read-only mark respected.
FileError replaceTarget(const fs::path& name, fs::path& target, fs::perms& permissions) {
    std::error_code error;
    fs::file_status file = fs::status(name, error);
    if (file.type() == fs::file_type::not_found) {
        return FileError::fileNotFound;  // also when the directory is missing
    }
    if (error || !fs::is_regular_file(file) ||
        (file.permissions() & fs::perms::owner_write) == fs::perms::none) {
        return FileError::accessDenied;
    }
    permissions = file.permissions();
    target = name;
    // Replace what a link points to, not the link, so the link stays.
    if (fs::is_symlink(fs::symlink_status(name, error))) {
        target = fs::canonical(name, error);
        if (error) {
            return FileError::accessDenied;
        }
    }
    return FileError::none;
}

// Makes a rename durable. Not every file system can sync a directory; the
// new contents are already safe, so failure here is ignored.
void syncDirectory(const fs::path& directory) {
    int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace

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
    if (FileError error = readableFile(name); error != FileError::none) {
        return error;
    }
    file_ = std::fopen(name.c_str(), "rb");
    return file_ != nullptr ? FileError::none : FileError::accessDenied;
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
    if (FileError error = readableFile(name); error != FileError::none) {
        return error;
    }
    std::error_code error;
    length = fs::file_size(name, error);
    return error ? FileError::accessDenied : FileError::none;
}

FileError writeNewFile(const std::string& name, std::string_view contents) {
    int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return errno == ENOENT ? FileError::fileNotFound : createFailure(errno);
    }
    FileError error = fillAndClose(descriptor, contents);
    if (error != FileError::none) {
        ::unlink(name.c_str());
    }
    return error;
}

FileError deleteFile(const std::string& name) {
    if (::unlink(name.c_str()) == 0) {
        return FileError::none;
    }
    return errno == ENOENT || errno == ENOTDIR ? FileError::fileNotFound : FileError::accessDenied;
}

FileError replaceFile(const std::string& name, std::string_view contents) {
    fs::path target;
    fs::perms permissions{};
    if (FileError error = replaceTarget(name, target, permissions); error != FileError::none) {
        return error;
    }
    const fs::path directory = directoryOf(target);
    // Hidden and with a random tail, so no search for data files ever lists it.
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        return createFailure(errno);
    }
    // The new file keeps the old one's permissions (mkstemp makes it 0600).
    ::fchmod(descriptor, static_cast<mode_t>(permissions & fs::perms::mask));
    FileError error = fillAndClose(descriptor, contents);
    if (error == FileError::none && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = FileError::accessDenied;
    }
    if (error != FileError::none) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncDirectory(directory);
    return FileError::none;
}

void setLowLevelWrite(LowLevelWrite write) { lowLevelWrite = write != nullptr ? write : systemWrite; }

void resetFileServices() { lowLevelWrite = systemWrite; }

}  // namespace volmark
