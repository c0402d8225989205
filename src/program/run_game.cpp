#include "program/run_game.hpp"

#include <cstdio>
#include <exception>

#include "shell/startup.hpp"

namespace volmark {

int runGame(Platform& game, const std::string& dataPath) {
    installPlatform(&game);
    int status = 1;
    try {
        startUp(dataPath);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark: %s\n", failure.what());
        status = 1;
    }
    installPlatform(nullptr);
    return status;
}

}  // namespace volmark
