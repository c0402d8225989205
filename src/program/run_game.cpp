/*
 * Runs startUp between installing and removing the platform, and turns the way it ends into a
 * status and a reason.
 */
#include "program/run_game.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "shell/startup.hpp"

namespace volmark {

int runGame(Platform& game, const std::string& dataPath, std::string* stopReason) {
    installPlatform(&game);
    // Stays 1 when startUp returns without throwing; a ProgramExit replaces it.
    int status = 1;
    std::string reason;
    try {
        startUp(dataPath);
    } catch (const ProgramExit& exit) {
        status = exit.status;
        reason = exit.reason;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark: %s\n", failure.what());
        status = 1;
    }
    installPlatform(nullptr);
    if (stopReason != nullptr) *stopReason = std::move(reason);
    return status;
}

}  // namespace volmark
