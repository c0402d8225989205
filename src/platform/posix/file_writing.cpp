// Writing files on POSIX systems. The standard library cannot force bytes to
// the disk, and a settings file must never be lost: deleting the old file and
// then writing the new one would leave nothing behind when the disk fills or
// the machine stops in between. So writing speaks to the system directly:
// open with O_EXCL, write, fsync, a temporary made by mkstemp, rename.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system_calls.hpp"

namespace volmark {

namespace fs = std::filesystem;

namespace {

std::ptrdiff_t systemWrite(int descriptor, const void* bytes, std::size_t count) {
    return ::write(descriptor, bytes, count);
}

LowLevelWrite lowLevelWrite = systemWrite;

bool writeAll(int descriptor, std::string_view contents, std::string& reason) {
    const char* next = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        std::ptrdiff_t written = lowLevelWrite(descriptor, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            reason = system_files::reasonOf(errno);
            return false;
        }
        if (written == 0) {
            reason = "no more bytes could be written";
            return false;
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
FileError fillAndClose(int descriptor, std::string_view contents, std::string& reason) {
    if (!writeAll(descriptor, contents, reason)) {
        ::close(descriptor);
        return FileError::diskFull;
    }
    if (::fsync(descriptor) != 0) {
        reason = system_files::reasonOf(errno);
        ::close(descriptor);
        return FileError::diskFull;
    }
    if (::close(descriptor) != 0) {
        reason = system_files::reasonOf(errno);
        return FileError::diskFull;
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

system_files::AfterReplace afterReplace = nullptr;

}  // namespace

namespace system_files {

FileError createNew(const std::string& name, std::string_view contents, std::string& reason) {
    int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        const int error = errno;
        reason = reasonOf(error);
        return error == ENOENT ? FileError::fileNotFound : createFailure(error);
    }
    FileError error = fillAndClose(descriptor, contents, reason);
    if (error != FileError::none) {
        ::unlink(name.c_str());
    }
    return error;
}

FileError replaceDurably(const fs::path& target, fs::perms permissions, std::string_view contents,
                         std::string& reason) {
    fs::path directory = target.parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    // Hidden and with a random tail, so no search for data files ever lists it.
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        const int error = errno;
        reason = reasonOf(error);
        return createFailure(error);
    }
    // The new file keeps the old one's permissions (mkstemp makes it 0600).
    ::fchmod(descriptor, static_cast<mode_t>(permissions & fs::perms::mask));
    FileError error = fillAndClose(descriptor, contents, reason);
    if (error == FileError::none && std::rename(temporary.c_str(), target.c_str()) != 0) {
        reason = reasonOf(errno);
        error = FileError::accessDenied;
    }
    if (error != FileError::none) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncDirectory(directory);
    return afterReplace != nullptr ? afterReplace(target, contents, reason) : FileError::none;
}

void setAfterReplace(AfterReplace step) { afterReplace = step; }

FileError remove(const std::string& name, std::string& reason) {
    if (::unlink(name.c_str()) == 0) {
        return FileError::none;
    }
    const int error = errno;
    reason = reasonOf(error);
    return error == ENOENT || error == ENOTDIR ? FileError::fileNotFound : FileError::accessDenied;
}

}  // namespace system_files

void setLowLevelWrite(LowLevelWrite write) { lowLevelWrite = write != nullptr ? write : systemWrite; }

}  // namespace volmark
