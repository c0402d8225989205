#pragma once
// A replay opened for playing, as every entry point of the program opens it
// (the desktop program's --play, the browser build's replay checker).

#include <memory>
#include <string>

#include "program/data_folder.hpp"
#include "program/replay/replay_session.hpp"

namespace volmark {

// Reads and checks the replay at `path` and makes its private copy of the
// data folder `dataFolder`, before anything is drawn. What stops it goes to
// standard error as "replay: ..." and gives nullptr, or, when the data folder
// is not there at all, the line of missingDataFolderHint for the program's
// way to the folder (reach); a recording made by another version of the
// program is said there too, and plays on.
std::unique_ptr<replay::PlaybackSession> openReplay(const std::string& path, const std::string& dataFolder,
                                                    DataFolderReach reach);

}  // namespace volmark
