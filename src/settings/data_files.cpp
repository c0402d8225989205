#include "settings/data_files.hpp"

#include <filesystem>
#include <system_error>

#include "shell/fatal.hpp"

namespace volmark {

namespace fs = std::filesystem;

namespace {

// The directory a name lives in; a bare name lives in the working directory.
fs::path directoryOf(const fs::path& name) {
    fs::path directory = name.parent_path();
    return directory.empty() ? fs::path(".") : directory;
}

// Stops unless the name is a plain file in an existing directory.
void requireReadableFile(const fs::path& name) {
    std::error_code error;
    fs::file_status directory = fs::status(directoryOf(name), error);
    if (directory.type() == fs::file_type::not_found || (!error && !fs::is_directory(directory))) {
        fatalStop(message::pathNotFound);
    }
    if (error) {
        fatalStop(message::accessError);  // e.g. a directory we may not search
    }
    fs::file_status file = fs::status(name, error);
    if (file.type() == fs::file_type::not_found) {
        fatalStop(message::fileNotFound);
    }
    // Directories, devices and pipes are no data files; a pipe would also
    // block the read for good.
    if (error || !fs::is_regular_file(file)) {
        fatalStop(message::accessError);
    }
}

}  // namespace

std::ifstream openForReading(const std::string& name) {
    requireReadableFile(name);
    std::ifstream file(name, std::ios::binary);
    if (!file.is_open()) {
        fatalStop(message::accessError);
    }
    return file;
}

std::uintmax_t fileLength(const std::string& name) {
    requireReadableFile(name);
    std::error_code error;
    std::uintmax_t length = fs::file_size(name, error);
    if (error) {
        fatalStop(message::accessError);
    }
    return length;
}

}  // namespace volmark
