// The program: the SDL backend under the game's start-up. Everything ends by
// a ProgramExit thrown to here, so SDL always shuts down before the process
// returns its status.
//
// The command line is read first: help, the version and usage errors are
// answered before SDL is touched, so a mistyped option never opens a window.

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/platform.hpp"
#include "program/replay/recording_platform.hpp"
#include "program/replay/replay_session.hpp"
#include "program/run_game.hpp"
#include "program/command_line.hpp"
#include "program/program_version.hpp"
#include "platform/sdl/sdl_platform.hpp"

namespace {

// Answers the command line itself when it asks for no game; returns the
// program's status then, or -1 to play.
int answerCommandLine(const volmark::CommandLine& line) {
    using Action = volmark::CommandLine::Action;
    switch (line.action) {
        case Action::play:
            return -1;
        case Action::showHelp:
            std::fputs(volmark::usageText().c_str(), stdout);
            return 0;
        case Action::showVersion:
            std::fputs(volmark::versionText().c_str(), stdout);
            return 0;
        case Action::usageError:
            std::fprintf(stderr, "volmark: %s\n%s", line.error.c_str(), volmark::usageText().c_str());
            return volmark::usageErrorStatus;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const volmark::CommandLine line = volmark::parseCommandLine(argc, argv);
    if (int status = answerCommandLine(line); status >= 0) {
        return std::fflush(stdout) == 0 ? status : 1;
    }
    // A replay to play is read and checked, and its private copy of the data
    // made, before any window opens; --verify opens none at all.
    std::string problem;
    std::unique_ptr<volmark::replay::PlaybackSession> playback;
    if (!line.playPath.empty()) {
        playback = volmark::replay::PlaybackSession::open(line.playPath, "./data/", problem);
        if (!playback) {
            std::fprintf(stderr, "replay: %s\n", problem.c_str());
            return 1;
        }
    }
    std::unique_ptr<volmark::SdlPlatform> backend;
    try {
        if (!line.verify) backend = std::make_unique<volmark::SdlPlatform>(line.display);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark: %s\n", failure.what());
        return 1;
    }
    volmark::Platform* game = backend.get();
    std::unique_ptr<volmark::replay::RecordingPlatform> recorder;
    if (playback) {
        game = playback->start(backend.get(), line.fast);
        problem = "cannot enter the replay's copy of the data";
    } else if (!line.recordPath.empty()) {
        recorder = volmark::replay::startRecording(line.recordPath, *backend, volmark::programVersion(), problem);
        game = recorder.get();
    }
    if (game == nullptr) {
        std::fprintf(stderr, "replay: %s\n", problem.c_str());
        return 1;
    }
    int status = volmark::runGame(*game);
    if (recorder) recorder->finish(status);
    if (playback) status = playback->finish(status);
    recorder.reset();
    backend.reset();
    return status;
}
