#include "program/replay/data_snapshot.hpp"

#include <system_error>

#include "platform/directory_search.hpp"
#include "platform/file_services.hpp"
#include "platform/temporary_folder.hpp"
#include "program/replay/replay_digest.hpp"

namespace volmark::replay {

namespace fs = std::filesystem;

namespace {

// A file's whole contents, or nothing when it cannot be read.
std::optional<std::string> readWhole(const std::string& name) {
    InputFile file;
    if (file.open(name) != FileError::none) return std::nullopt;
    std::string contents;
    char block[65536];
    for (std::size_t got; (got = file.read(block, sizeof block)) > 0;) contents.append(block, got);
    return contents;
}

std::vector<std::string> namesMatching(const std::string& pattern) {
    std::vector<std::string> names;
    for (std::string name = findFirstFile(pattern, fileAttribute::archive); !name.empty(); name = findNextFile()) {
        names.push_back(std::move(name));
    }
    closeDirectorySearch();
    return names;
}

}  // namespace

void describeDataDirectory(const std::string& dataDirectory, Header& header) {
    header.optionsFile = readWhole(dataDirectory + "options.cfg");
    header.delayFile = readWhole(dataDirectory + "delay.cfg");
    header.tileFiles.clear();
    header.dataFiles.clear();
    for (std::string_view ending : pictureFileEndings) {
        for (const std::string& name : namesMatching(dataDirectory + "*" + std::string(ending))) {
            if (!isBareFileName(name)) continue;
            std::optional<std::string> contents = readWhole(dataDirectory + name);
            if (!contents) continue;
            header.dataFiles.push_back({name, contents->size(), fnv1a(*contents)});
            // The tiles in search order; one that cannot be read is left out
            // too: playback cannot copy it, and the tile order check then
            // shows the difference.
            if (ending == tileFileEnding) header.tileFiles.push_back(name);
        }
    }
}

std::optional<PrivateDataCopy> PrivateDataCopy::make(const Header& header, const std::string& dataDirectory,
                                                     std::string& problem) {
    // Every picture checked before anything is written.
    std::vector<std::pair<std::string, std::string>> files;
    for (const DataFileDigest& file : header.dataFiles) {
        std::optional<std::string> contents = readWhole(dataDirectory + file.name);
        if (!contents) {
            problem = "data/" + file.name + " is missing";
            return std::nullopt;
        }
        if (contents->size() != file.size || fnv1a(*contents) != file.digest) {
            problem = "data/" + file.name + " differs from the recording";
            return std::nullopt;
        }
        files.emplace_back(file.name, std::move(*contents));
    }

    const std::string folder = makeTemporaryFolder("volmark-replay-");
    if (folder.empty()) {
        problem = "cannot make a temporary folder for the game's data";
        return std::nullopt;
    }
    PrivateDataCopy copy{fs::path(folder)};
    std::error_code error;
    bool written = fs::create_directory(copy.root_ / "data", error) && !error;
    const std::string into = copy.dataPath();
    if (written && header.optionsFile) written = writeNewFile(into + "options.cfg", *header.optionsFile) == FileError::none;
    if (written && header.delayFile) written = writeNewFile(into + "delay.cfg", *header.delayFile) == FileError::none;
    for (const auto& [name, contents] : files) {
        if (written) written = writeNewFile(into + name, contents) == FileError::none;
    }
    if (!written) {
        problem = "cannot write the game's data to " + copy.root_.string();
        return std::nullopt;
    }
    // The game steps through the tile files in this order; a copy that gives
    // another order would play another session.
    if (namesMatching(into + "*.put") != header.tileFiles) {
        problem = "the tile files come in another order than when recorded";
        return std::nullopt;
    }
    return copy;
}

PrivateDataCopy::PrivateDataCopy(PrivateDataCopy&& other) noexcept : root_(std::move(other.root_)) {
    other.root_.clear();
}

PrivateDataCopy::~PrivateDataCopy() {
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

std::string PrivateDataCopy::dataPath() const { return (root_ / "data").string() + "/"; }

}  // namespace volmark::replay
