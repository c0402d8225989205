// Replacing a settings file without ever losing it. Deleting the old file and
// then writing the new one would leave nothing behind when the disk fills or
// the machine stops in between; instead the new bytes are written to a
// temporary file beside the old one, forced to the disk, and renamed over the
// old name, which the file system does in one step. This is the one place
// that speaks to the system's file layer directly (POSIX), since the standard
// library cannot force bytes to the disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "settings/data_files.hpp"
#include "shell/fatal.hpp"

namespace volmark {

namespace fs = std::filesystem;

namespace {

std::ptrdiff_t systemWrite(int descriptor, const void* bytes, std::size_t count) {
    return ::write(descriptor, bytes, count);
}

LowLevelWrite lowLevelWrite = systemWrite;

// The file that will be replaced, after the checks a delete by name would
// make: it must exist, be a plain file and not be read-only. Read-only is
// judged by the permission bits, not by trying, so that a user who may write
// anything (root) still sees the file's read-only mark respected.
fs::path checkedTarget(const fs::path& name, fs::perms& permissions) {
    std::error_code error;
    fs::file_status file = fs::status(name, error);
    if (file.type() == fs::file_type::not_found) {
        fatalStop(message::fileNotFound);  // also when the directory is missing
    }
    if (error || !fs::is_regular_file(file) ||
        (file.permissions() & fs::perms::owner_write) == fs::perms::none) {
        fatalStop(message::accessError);
    }
    permissions = file.permissions();
    // Replace what a link points to, not the link, so the link stays.
    if (fs::is_symlink(fs::symlink_status(name, error))) {
        fs::path target = fs::canonical(name, error);
        if (error) {
            fatalStop(message::accessError);
        }
        return target;
    }
    return name;
}

[[noreturn]] void failAndRemove(const std::string& temporary, std::string_view text) {
    std::remove(temporary.c_str());
    fatalStop(text);
}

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

// Makes the rename itself durable. Not every file system can sync a
// directory; the new contents are already safe, so failure here is ignored.
void syncDirectory(const fs::path& directory) {
    int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

std::string_view createFailure(int error) {
    return error == ENOSPC || error == EDQUOT ? message::diskFull : message::accessError;
}

}  // namespace

void setLowLevelWrite(LowLevelWrite write) { lowLevelWrite = write != nullptr ? write : systemWrite; }

void replaceFile(const std::string& name, std::string_view contents) {
    fs::perms permissions{};
    const fs::path target = checkedTarget(name, permissions);
    fs::path directory = target.parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    // Hidden and with a random tail, so no wildcard search for data files
    // ever lists it.
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        fatalStop(createFailure(errno));
    }
    // The new file keeps the old one's permissions (mkstemp makes it 0600).
    ::fchmod(descriptor, static_cast<mode_t>(permissions & fs::perms::mask));
    if (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0) {
        ::close(descriptor);
        failAndRemove(temporary, message::diskFull);
    }
    if (::close(descriptor) != 0) {
        failAndRemove(temporary, message::diskFull);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        failAndRemove(temporary, message::accessError);
    }
    syncDirectory(directory);
}

}  // namespace volmark
