/*
 * Plays one seeded session of the whole program and turns the way it ended into a failure text,
 * empty on success. runSession prepares a private data copy, moves the process into it and
 * installs the player as the platform. Then play calls startUp, whose ending arrives as an
 * exception: a program exit, a timeout or a broken invariant. After an exit with status 0 the
 * checks go on to the directory's file names and the settings read back from disk. Platform, game
 * state and current directory belong to the whole process, so one session must finish its cleanup
 * before the next starts.
 */
#include "soak/soak_session.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <unistd.h>

#include "platform/platform.hpp"
#include "program/data_folder.hpp"
#include "program/program_version.hpp"
#include "program/replay/recording_platform.hpp"
#include "settings/settings_files.hpp"
#include "shell/startup.hpp"
#include "shell/shared/state.hpp"

namespace volmark::soak {

namespace {

namespace fs = std::filesystem;

// Virtual time a session may take: far more than the slowest plan needs at
// the delays the player allows, and short enough that a hung polling loop
// reaches it in a few seconds.
constexpr int64_t sessionLimit = 900'000'000;
constexpr int64_t secondsPerDay = 86'400;

// A fresh data directory from the shipped one, with a small delay so a
// session goes by quickly in virtual time.
fs::path makeDataCopy(uint64_t seed) {
    // Process id and seed together keep sessions running in parallel processes out of each other's
    // directories.
    fs::path dir = fs::temp_directory_path() /
                   ("volmark-soak-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
    // A process id can come round again, so a directory left by a killed run may still be here.
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const auto& entry : fs::directory_iterator(fs::path(VOLMARK_SOURCE_DIR) / "data")) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / "data" / entry.path().filename());
    }
    // Has to follow the copying: copy_file throws when its target already exists, while this
    // stream replaces the shipped delay.
    std::ofstream(dir / "data" / "delay.cfg", std::ios::binary) << " 100 \r\n";
    return dir;
}

std::set<std::string> fileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " / ") + line;
    return text;
}

struct Settings {
    int16_t terrain, ground, background, projectile, surface;
    std::string tile;
    int32_t delay;
    bool operator==(const Settings&) const = default;
};

Settings currentSettings() {
    return {terrainType, groundColour, backgroundColour, projectileColour, surfaceColour, tileFile, delayScale};
}

// Both settings files must read back as the values the session ended with.
std::string readBack(SoakPlayer& player) {
    // Taken before the loading below, which writes to the same globals.
    const Settings held = currentSettings();
    // The session may have used up nearly all its time, so the reading gets ten virtual seconds of
    // its own.
    player.setTimeLimit(player.now() + 10'000'000);
    try {
        loadOptions();
        const int16_t readMode = 0;
        delayFile(readMode);
    } catch (const ProgramExit&) {
        return "the settings files do not read back: " + joined(player.errorLines());
    } catch (const HeadlessTimeout&) {
        return "the settings files do not read back: " + joined(player.errorLines());
    }
    if (!(currentSettings() == held)) return "the settings files read back other values than the session held";
    return {};
}

std::string play(SoakPlayer& player, const std::set<std::string>& shippedNames,
                 replay::RecordingPlatform* recording) {
    // Stays -1 if startUp returns without a ProgramExit, so that ending is reported as a failure
    // too.
    int status = -1;
    try {
        startUp(defaultDataFolder);
    } catch (const ProgramExit& exit) {
        status = exit.status;
        if (recording != nullptr) recording->finish(status);
    } catch (const HeadlessTimeout& timeout) {
        return std::string("hung: ") + timeout.what();
    } catch (const SoakFailure& failure) {
        return failure.what();
    }
    if (status != 0) return "ended with status " + std::to_string(status) + ": " + joined(player.errorLines());
    if (!player.exitChosen()) return "ended with status 0 without Exit";
    // Compares names only, since the contents of the settings files may rightly change during
    // play.
    if (fileNames(fs::path(dataPath)) != shippedNames) return "the data directory holds other files than before";
    return readBack(player);
}

}  // namespace

SessionOutcome runSession(uint64_t seed, const std::string& replayPath) {
    const fs::path dir = makeDataCopy(seed);
    const std::set<std::string> names = fileNames(dir / "data");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);

    SoakPlayer player(seed);
    installPlatform(&player);
    // Start at a time of day of the seed's own, which seeds the game's random
    // generator: each seed gets its own battlefields.
    const int64_t start = static_cast<int64_t>(seed % secondsPerDay) * 1'000'000 +
                          static_cast<int64_t>(seed / secondsPerDay % 100) * 10'000;
    // Seed 86405 gives 86405 % 86400 = 5 seconds and 86405 / 86400 % 100 = 1 hundredth, so it
    // starts at 5,010,000 microseconds. The limit counts from there, which gives late starts as
    // much time as early ones.
    player.setTimeLimit(start + sessionLimit);
    player.waitMicroseconds(start);

    SessionOutcome outcome;
    std::unique_ptr<replay::RecordingPlatform> recording;
    if (!replayPath.empty()) {
        std::FILE* file = std::fopen(replayPath.c_str(), "wb");
        if (file == nullptr) {
            // Only skips the play; the cleanup at the end still runs.
            outcome.failure = "cannot record the replay: cannot write " + replayPath;
        } else {
            recording = replay::startRecording(file, replayPath, player, programVersion(), defaultDataFolder,
                                               [&player] { return player.now(); });
            // Takes the player's place as the installed platform, and keeps a reference to the
            // player, which must therefore outlive it.
            installPlatform(recording.get());
        }
    }
    if (outcome.failure.empty()) {
        outcome.failure = play(player, names, recording.get());
    }
    outcome.counts = player.counts();

    resetState();
    installPlatform(nullptr);
    // Destroyed only after it has been uninstalled, so the platform pointer never refers to a dead
    // recorder.
    recording.reset();
    fs::current_path(previous);
    std::error_code ignored;
    // The process has left the directory by now. The error code keeps a failed removal from
    // throwing away the outcome.
    fs::remove_all(dir, ignored);
    return outcome;
}

}  // namespace volmark::soak
