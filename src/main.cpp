// The program: the SDL backend under the game's start-up. Everything ends by
// a ProgramExit thrown to here, so SDL always shuts down before the process
// returns its status.

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/platform.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "shell/startup.hpp"

int main() {
    std::unique_ptr<volmark::SdlPlatform> backend;
    try {
        backend = std::make_unique<volmark::SdlPlatform>();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark: %s\n", failure.what());
        return 1;
    }
    volmark::installPlatform(backend.get());
    int status = 1;
    try {
        volmark::startUp();
    } catch (const volmark::ProgramExit& exit) {
        status = exit.status;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark: %s\n", failure.what());
        status = 1;
    }
    volmark::installPlatform(nullptr);
    backend.reset();
    return status;
}
