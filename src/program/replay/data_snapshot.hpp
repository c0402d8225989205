#pragma once
// The data directory as a replay sees it: what a recording notes of it at the
// start (the two settings files whole, the tile files in the order the game's
// directory search gives them, a digest of every image, palette and tile
// file), and the private copy that playback runs in, made from the
// recording's settings files and the player's own pictures.

#include <filesystem>
#include <optional>
#include <string>

#include "program/replay/replay_format.hpp"

namespace volmark::replay {

// Fills the header's settings copies, tile list and digests from a data
// directory (a path ending in its separator, as "./data/").
void describeDataDirectory(const std::string& dataDirectory, Header& header);

// A temporary folder holding data/ as it was recorded, removed again when
// this is destroyed. Playback gives the game dataPath() as its data folder,
// so whatever the game saves stays in the copy; the working directory is
// never changed, so screenshots land where the player started the game.
class PrivateDataCopy {
public:
    // Checks the player's files in `dataDirectory` against the header and
    // makes the copy; on failure returns nothing and sets `problem` to a line
    // naming the file ("data/1.gfx differs from the recording").
    static std::optional<PrivateDataCopy> make(const Header& header, const std::string& dataDirectory,
                                               std::string& problem);

    PrivateDataCopy(PrivateDataCopy&& other) noexcept;
    PrivateDataCopy& operator=(PrivateDataCopy&&) = delete;
    PrivateDataCopy(const PrivateDataCopy&) = delete;
    ~PrivateDataCopy();

    // The copy's data folder, with its trailing separator, as the game's
    // start-up takes it.
    std::string dataPath() const;

private:
    explicit PrivateDataCopy(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path root_;
};

}  // namespace volmark::replay
