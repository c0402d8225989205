#include "program/open_replay.hpp"

#include <cstdio>

#include "program/program_version.hpp"

namespace volmark {

std::unique_ptr<replay::PlaybackSession> openReplay(const std::string& path, const std::string& dataFolder) {
    std::string problem;
    std::unique_ptr<replay::PlaybackSession> playback = replay::PlaybackSession::open(path, dataFolder, problem);
    if (!playback) {
        std::fprintf(stderr, "replay: %s\n", problem.c_str());
        return nullptr;
    }
    if (std::string note = playback->versionNote(programVersion()); !note.empty()) {
        std::fprintf(stderr, "replay: %s\n", note.c_str());
    }
    return playback;
}

}  // namespace volmark
