#pragma once
// The data directory as a replay sees it: what a recording notes of it at the
// start (whether it is there, and every entry with a data file's name: a
// plain file with its contents and whether it is read-only, a file that
// cannot be read, anything that is no plain file), and the private copy that
// playback and a live session's replicas run in, made from the header alone
// (a format 1 header takes the pictures from the player's own files).

#include <filesystem>
#include <optional>
#include <string>

#include "program/replay/replay_format.hpp"

namespace volmark::replay {

// Fills the header's data folder from a data directory (a path ending in its
// separator, as "./data/"). Its contents beyond largestCarriedData are noted
// by digest, the largest files first.
void describeDataDirectory(const std::string& dataDirectory, Header& header);

// A temporary folder holding data/ as it was recorded (or no data/ when
// there was none), removed again when this is destroyed. The game is given
// dataPath() as its data folder, so whatever it saves stays in the copy; the
// working directory is never changed, so screenshots land where the player
// started the game.
class PrivateDataCopy {
public:
    // Makes the copy; a format 1 header's pictures are taken from the
    // player's files in `dataDirectory`, checked against their digests
    // first. On failure returns nothing and sets `problem` to a line naming
    // the file ("data/1.gfx differs from the recording").
    static std::optional<PrivateDataCopy> make(const Header& header, const std::string& dataDirectory,
                                               std::string& problem);

    PrivateDataCopy(PrivateDataCopy&& other) noexcept;
    PrivateDataCopy& operator=(PrivateDataCopy&&) = delete;
    PrivateDataCopy(const PrivateDataCopy&) = delete;
    ~PrivateDataCopy();

    // The copy's data folder, with its trailing separator, as the game's
    // start-up takes it.
    std::string dataPath() const;

    // From now until this copy goes, the game's file failures name the
    // copy's files as recorded ("./data/delay.cfg") on standard error.
    void nameFilesAsRecorded();

private:
    PrivateDataCopy(std::filesystem::path root, std::string recordedFolder)
        : root_(std::move(root)), recordedFolder_(std::move(recordedFolder)) {}

    std::filesystem::path root_;
    std::string recordedFolder_;
    bool naming_ = false;
};

}  // namespace volmark::replay
