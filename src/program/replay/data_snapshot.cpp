#include "program/replay/data_snapshot.hpp"

#include <algorithm>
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

// One entry of the data folder, or nothing for a name the game cannot reach
// the same way elsewhere (a link to nowhere reads as a missing file).
std::optional<DataFile> describeEntry(const fs::directory_entry& entry) {
    DataFile file;
    file.name = entry.path().filename().string();
    if (!isDataFileName(file.name)) return std::nullopt;
    std::error_code error;
    const fs::file_status status = entry.status(error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error || !fs::is_regular_file(status)) {
        file.kind = error ? DataFile::Kind::unreadable : DataFile::Kind::notAFile;
        return file;
    }
    std::optional<std::string> contents = readWhole(entry.path().string());
    if (!contents) {
        file.kind = DataFile::Kind::unreadable;
        return file;
    }
    file.contents = std::move(*contents);
    file.readOnly = (status.permissions() & fs::perms::owner_write) == fs::perms::none;
    return file;
}

// Past the limit the largest files are noted by digest, so the small ones
// the game itself brings (settings, pictures, tiles) stay carried.
void keepWithinLimit(std::vector<DataFile>& files) {
    uint64_t carried = 0;
    std::vector<DataFile*> bySize;
    for (DataFile& file : files) {
        carried += file.contents.size();
        if (file.kind == DataFile::Kind::contents) bySize.push_back(&file);
    }
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const DataFile* a, const DataFile* b) { return a->contents.size() > b->contents.size(); });
    for (DataFile* file : bySize) {
        if (carried <= largestCarriedData) break;
        carried -= file->contents.size();
        file->size = file->contents.size();
        file->digest = fnv1a(file->contents);
        file->kind = DataFile::Kind::digest;
        file->readOnly = false;
        file->contents.clear();
    }
}

// A plain file of the copy: the recorded contents, read-only when recorded
// so (the game's save is then refused as it was).
bool writeCopied(const std::string& path, const std::string& contents, bool readOnly) {
    if (writeNewFile(path, contents) != FileError::none) return false;
    if (!readOnly) return true;
    std::error_code error;
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
    return !error;
}

// An entry the game could not read as a plain file, made so that it cannot
// again: a file nobody may read (which a user who may read anything still
// reads, as empty), or an empty folder.
bool writeUnusable(const std::string& path, DataFile::Kind kind) {
    std::error_code error;
    if (kind == DataFile::Kind::notAFile) return fs::create_directory(path, error) && !error;
    if (writeNewFile(path, "") != FileError::none) return false;
    fs::permissions(path, fs::perms::none, error);
    return !error;
}

}  // namespace

void describeDataDirectory(const std::string& dataDirectory, Header& header) {
    header.dataFolder = dataDirectory;
    header.files.clear();
    header.tileFiles.clear();
    std::error_code error;
    header.dataFolderFound = fs::is_directory(fs::path(dataDirectory), error) && !error;
    if (!header.dataFolderFound) return;
    for (fs::directory_iterator entries(fs::path(dataDirectory), error), end; !error && entries != end;
         entries.increment(error)) {
        if (std::optional<DataFile> file = describeEntry(*entries)) header.files.push_back(std::move(*file));
    }
    std::sort(header.files.begin(), header.files.end(),
              [](const DataFile& a, const DataFile& b) { return a.name < b.name; });
    keepWithinLimit(header.files);
}

std::optional<PrivateDataCopy> PrivateDataCopy::make(const Header& header, const std::string& dataDirectory,
                                                     std::string& problem) {
    // Every file the player must bring is checked before anything is written.
    std::vector<std::string> brought(header.files.size());
    for (std::size_t i = 0; i < header.files.size(); ++i) {
        const DataFile& file = header.files[i];
        if (file.kind != DataFile::Kind::digest) continue;
        std::optional<std::string> contents = readWhole(dataDirectory + file.name);
        if (!contents) {
            problem = "data/" + file.name + " is missing";
            return std::nullopt;
        }
        if (contents->size() != file.size || fnv1a(*contents) != file.digest) {
            problem = "data/" + file.name + " differs from the recording";
            return std::nullopt;
        }
        brought[i] = std::move(*contents);
    }

    const std::string folder = makeTemporaryFolder("volmark-replay-");
    if (folder.empty()) {
        problem = "cannot make a temporary folder for the game's data";
        return std::nullopt;
    }
    PrivateDataCopy copy{fs::path(folder), header.dataFolder};
    if (!header.dataFolderFound) return copy;
    std::error_code error;
    bool written = fs::create_directory(copy.root_ / "data", error) && !error;
    const std::string into = copy.dataPath();
    for (std::size_t i = 0; i < header.files.size() && written; ++i) {
        const DataFile& file = header.files[i];
        switch (file.kind) {
            case DataFile::Kind::contents: written = writeCopied(into + file.name, file.contents, file.readOnly); break;
            case DataFile::Kind::digest: written = writeCopied(into + file.name, brought[i], false); break;
            case DataFile::Kind::unreadable:
            case DataFile::Kind::notAFile: written = writeUnusable(into + file.name, file.kind); break;
        }
    }
    if (!written) {
        problem = "cannot write the game's data to " + copy.root_.string();
        return std::nullopt;
    }
    // The game steps through the tile files in this order; a copy that gives
    // another order would play another session. (Format 2 writes every file
    // under its recorded name, which sets the order.)
    if (header.formatVersion == 1 && namesMatching(into + "*.put") != header.tileFiles) {
        problem = "the tile files come in another order than when recorded";
        return std::nullopt;
    }
    return copy;
}

PrivateDataCopy::PrivateDataCopy(PrivateDataCopy&& other) noexcept
    : root_(std::move(other.root_)), recordedFolder_(std::move(other.recordedFolder_)), naming_(other.naming_) {
    other.root_.clear();
    other.naming_ = false;
}

PrivateDataCopy::~PrivateDataCopy() {
    if (naming_) nameFolderInFailures({}, {});
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

std::string PrivateDataCopy::dataPath() const { return (root_ / "data").string() + "/"; }

void PrivateDataCopy::nameFilesAsRecorded() {
    nameFolderInFailures(dataPath(), recordedFolder_);
    naming_ = true;
}

}  // namespace volmark::replay
