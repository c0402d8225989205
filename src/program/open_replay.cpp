#include "program/open_replay.hpp"

#include <cstdio>

#include "program/data_folder.hpp"
#include "program/program_version.hpp"

namespace volmark {

namespace {

// Whether a replay that could not be opened failed for want of the data
// folder alone: the folder is not there, and the recording itself reads.
bool failedForTheDataFolder(const std::string& path, const std::string& dataFolder) {
    std::string ignored;
    return dataFolderMissing(dataFolder) && replay::loadReplay(path, ignored).has_value();
}

}  // namespace

std::unique_ptr<replay::PlaybackSession> openReplay(const std::string& path, const std::string& dataFolder,
                                                    DataFolderReach reach) {
    std::string problem;
    std::unique_ptr<replay::PlaybackSession> playback = replay::PlaybackSession::open(path, dataFolder, problem);
    if (!playback) {
        // Started in the wrong folder, the first data file the recording
        // names is "missing"; where data/ is looked for says more.
        if (failedForTheDataFolder(path, dataFolder)) {
            std::fputs(missingDataFolderHint(dataFolder, reach).c_str(), stderr);
        } else {
            std::fprintf(stderr, "replay: %s\n", problem.c_str());
        }
        return nullptr;
    }
    if (std::string note = playback->versionNote(programVersion()); !note.empty()) {
        std::fprintf(stderr, "replay: %s\n", note.c_str());
    }
    return playback;
}

}  // namespace volmark
