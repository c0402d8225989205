#include "platform/temporary_folder.hpp"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace volmark {

std::string makeTemporaryFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error) return {};
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp makes the folder with owner-only permissions, or fails when
    // every name it tries exists.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace volmark
