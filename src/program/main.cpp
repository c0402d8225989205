// The program: the SDL backend under the game's start-up. Everything ends by
// a ProgramExit thrown to here, so SDL always shuts down before the process
// returns its status.
//
// The command line is read first: help, the version and usage errors are
// answered before SDL is touched, so a mistyped option never opens a window.
// Then, in this order and still before any window: the file arguments are
// made absolute and the folder of -C entered, the file of --record created
// (never over an existing one: a usage error, told with or without a
// display), a display found (with none the program says so alone and ends,
// leaving no file behind), and a replay to play read, checked and copied.
// After the game: the hint for a missing data folder, and, for a program
// started from the desktop's menu, the stop's reason in a message box.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/file_services.hpp"
#include "platform/new_file.hpp"
#include "platform/platform.hpp"
#include "platform/sdl/message_box.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "platform/sdl/video_start.hpp"
#include "program/command_line.hpp"
#include "program/data_folder.hpp"
#include "program/open_replay.hpp"
#include "program/play_together.hpp"
#include "program/program_version.hpp"
#include "program/replay/recording_platform.hpp"
#include "program/replay/replay_session.hpp"
#include "program/run_game.hpp"

namespace {

using volmark::CommandLine;

// The window as the command line asks for it; a replay's window says that
// it plays one, and which: "Volmark - replay of session.vmr".
volmark::DisplayOptions displayFor(const CommandLine& line) {
    volmark::DisplayOptions display = line.display;
    if (!line.playPath.empty()) {
        display.title += " - replay of " + std::filesystem::path(line.playPath).filename().string();
    }
    return display;
}

// Answers the command line itself when it asks for no game; returns the
// program's status then, or -1 to play.
int answerCommandLine(const CommandLine& line) {
    using Action = CommandLine::Action;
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
            std::fputs(volmark::usageErrorText(line.error).c_str(), stderr);
            return volmark::usageErrorStatus;
    }
    return 1;
}

// -C DIR: the file arguments are taken from where the program was started,
// then the program runs in DIR. Returns false, having said why, when DIR
// cannot be entered.
bool enterDirectory(CommandLine& line) {
    if (line.directory.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path startFolder = fs::current_path(error);
    if (!error) {
        volmark::resolveAgainst(line, startFolder.string());
        fs::current_path(line.directory, error);
    }
    if (error) {
        std::fprintf(stderr, "volmark: cannot change to the folder '%s': %s\n", line.directory.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

// The file of --record, created in one exclusive step. Returns the status to
// end with when it cannot be (2 for a file that exists), or -1 to go on.
int createRecordingFile(const std::string& path, std::FILE*& file) {
    volmark::NewFile created = volmark::createNewFile(path);
    switch (created.result) {
        case volmark::NewFileResult::created:
            file = created.stream;
            return -1;
        case volmark::NewFileResult::exists:
            std::fputs(volmark::usageErrorText("'" + path + "' exists already; --record never writes over a file")
                           .c_str(),
                       stderr);
            return volmark::usageErrorStatus;
        case volmark::NewFileResult::failed:
            break;
    }
    std::fprintf(stderr, "replay: cannot write %s: %s\n", path.c_str(), created.reason.c_str());
    return 1;
}

// The folder the program runs in, for a message that names it; "." when
// the system cannot say.
std::string workingFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : folder.string();
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line = volmark::parseCommandLine(argc, argv);
    if (int status = answerCommandLine(line); status >= 0) {
        return std::fflush(stdout) == 0 ? status : 1;
    }
    if (!enterDirectory(line)) return 1;
    const std::string dataFolder = volmark::defaultDataFolder;

    std::FILE* recordingFile = nullptr;
    if (!line.recordPath.empty()) {
        if (int status = createRecordingFile(line.recordPath, recordingFile); status >= 0) return status;
    }
    // Until the recorder takes it over, an empty file made here is removed
    // again when the program cannot start.
    auto dropRecordingFile = [&] {
        if (recordingFile == nullptr) return;
        std::fclose(recordingFile);
        volmark::deleteFile(line.recordPath);
    };
    // Is there a display to show the game on? Told before the replay is
    // read, alone, and nothing is left behind.
    // What cannot start says why and leaves no recording file behind.
    auto started = [&](auto start) {
        try {
            if (!line.verify) start();
            return true;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "volmark: %s\n", failure.what());
            dropRecordingFile();
            return false;
        }
    };
    std::optional<volmark::VideoStarted> video;
    if (!started([&] { video.emplace(); })) return 1;

    // A replay to play is read and checked, and its private copy of the data
    // made, before any window opens; --verify opens none at all.
    std::unique_ptr<volmark::replay::PlaybackSession> playback;
    if (!line.playPath.empty()) {
        playback = volmark::openReplay(line.playPath, dataFolder, volmark::DataFolderReach::startFolderOrOption);
        if (!playback) return 1;
    }
    std::unique_ptr<volmark::SdlPlatform> backend;
    if (!started([&] { backend = std::make_unique<volmark::SdlPlatform>(*video, displayFor(line)); })) return 1;

    // --verify plays with no backend at all.
    if (backend) backend->setKeepTaps(line.keepTaps);
    // Played together, the game runs on a replica of the relay's session.
    if (line.together()) {
        std::string stopReason;
        const int status = volmark::playTogether(line, *backend, dataFolder, recordingFile, &stopReason);
        backend.reset();
        if (std::string box = volmark::stopBoxText(line, status, stopReason, workingFolder()); !box.empty()) {
            volmark::showErrorBox(volmark::stopBoxTitle, box);
        }
        return status;
    }
    volmark::Platform* game = backend.get();
    std::string gameData = dataFolder;
    std::unique_ptr<volmark::replay::RecordingPlatform> recorder;
    if (playback) {
        game = &playback->start(backend.get(), line.fast);
        gameData = playback->dataPath();
    } else if (recordingFile != nullptr) {
        recorder = volmark::replay::startRecording(recordingFile, line.recordPath, *backend,
                                                   volmark::programVersion(), dataFolder);
        recordingFile = nullptr;
        game = recorder.get();
    }
    std::string stopReason;
    int status = volmark::runGame(*game, gameData, &stopReason);
    if (recorder) recorder->finish(status);
    if (playback) status = playback->finish(status);
    recorder.reset();
    backend.reset();
    // Started in another folder than the game's, the stop names only the
    // first settings file; the way out is said beside it.
    if (!playback && status != 0 && volmark::dataFolderMissing(dataFolder)) {
        std::fputs(volmark::missingDataFolderHint(dataFolder, volmark::DataFolderReach::startFolderOrOption).c_str(),
                   stderr);
    }
    // Started from the desktop's menu, the player sees no standard error:
    // the stop's reason goes into a box too, once the window has gone.
    if (std::string box = volmark::stopBoxText(line, status, stopReason, workingFolder()); !box.empty()) {
        volmark::showErrorBox(volmark::stopBoxTitle, box);
    }
    return status;
}
