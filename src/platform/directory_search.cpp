#include "platform/directory_search.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/ascii.hpp"

namespace volmark {

namespace fs = std::filesystem;

namespace {

// The open search: every matching name, taken from the directory when the
// search starts and sorted, and how many of them have been handed out.
std::vector<std::string> found;
std::size_t handedOut = 0;

bool wanted(const fs::directory_entry& entry, const std::string& name, uint16_t attributes) {
    if (name.front() == '.' && (attributes & fileAttribute::hidden) == 0) {
        return false;
    }
    std::error_code error;
    fs::file_status status = entry.status(error);  // follows links to what they name
    if (error) {
        return false;
    }
    if (fs::is_directory(status)) {
        return (attributes & fileAttribute::directory) != 0;
    }
    // Devices, pipes and sockets are no files a game could read.
    return fs::is_regular_file(status);
}

std::vector<std::string> matchingNames(const fs::path& directory, std::string_view namePattern,
                                       uint16_t attributes) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (!name.empty() && wildcardMatches(namePattern, name) && wanted(*entries, name, attributes)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

bool byName(const std::string& a, const std::string& b) {
    std::string la = asciiLowered(a), lb = asciiLowered(b);
    return la != lb ? la < lb : a < b;
}

}  // namespace

bool wildcardMatches(std::string_view pattern, std::string_view name) {
    // Greedy match with one step back to the last "*": linear in practice and
    // never recursive, whatever the pattern.
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::string findFirstFile(const std::string& pattern, uint16_t attributes) {
    fs::path path(pattern);
    fs::path directory = path.parent_path();
    found = matchingNames(directory.empty() ? fs::path(".") : directory, path.filename().string(), attributes);
    std::sort(found.begin(), found.end(), byName);
    handedOut = 0;
    return findNextFile();
}

std::string findNextFile() {
    if (handedOut >= found.size()) {
        return {};
    }
    return found[handedOut++];
}

void closeDirectorySearch() {
    found.clear();
    handedOut = 0;
}

}  // namespace volmark
