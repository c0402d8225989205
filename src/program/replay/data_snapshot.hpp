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
// this is destroyed. While entered it is the working directory, so the
// game's "./data/" is the copy and whatever the game saves stays there.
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

    const std::filesystem::path& root() const { return root_; }
    // Makes the copy the working directory, and back. Leaving also moves
    // pictures taken meanwhile (*.png in the copy's folder) to the folder
    // playback started in, so screenshots outlive the copy.
    bool enter();
    void leave();

private:
    explicit PrivateDataCopy(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path root_;
    std::filesystem::path startedIn_;
    bool entered_ = false;
};

}  // namespace volmark::replay
