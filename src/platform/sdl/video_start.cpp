/*
 * Chooses a video driver and starts SDL on it, for as long as a VideoStarted lives. The
 * constructor sets its hints and then calls startVideo, which either takes the driver the user
 * named or walks the list that videoDriversToTry filters. The filter gets the environment as a
 * function, so its result depends on its arguments alone.
 */
#include "platform/sdl/video_start.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/sdl/x11_server.hpp"

namespace volmark {

const char* const noDisplayMessage = "no display to show the game on (is DISPLAY set?)";

namespace {

// A variable that exists but is empty counts as not set.
bool set(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

std::vector<std::string> videoDriversToTry(
    const std::vector<std::string>& available,
    const std::function<const char*(const char*)>& environment) {
    // A Wayland client finds its compositor by WAYLAND_SOCKET, by an absolute
    // WAYLAND_DISPLAY, or by a socket in XDG_RUNTIME_DIR.
    const char* waylandDisplay = environment("WAYLAND_DISPLAY");
    const bool waylandReachable = set(environment("WAYLAND_SOCKET")) ||
                                  (set(waylandDisplay) && waylandDisplay[0] == '/') ||
                                  set(environment("XDG_RUNTIME_DIR"));
    // With x11, wayland, offscreen and dummy available and none of the three Wayland variables
    // set, only x11 is left. The result may be empty, and startVideo then throws without trying
    // anything.
    std::vector<std::string> drivers;
    for (const std::string& driver : available) {
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
            continue;
        }
        if (driver == "wayland" && !waylandReachable) {
            continue;
        }
        drivers.push_back(driver);
    }
    return drivers;
}

void startVideo() {
    passOverLateWakeUps();
    // A named driver gets one attempt and no fallback: if it fails, SDL's own reason is thrown.
    if (set(std::getenv("SDL_VIDEODRIVER"))) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
        }
        return;
    }
    std::vector<std::string> available;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        available.emplace_back(SDL_GetVideoDriver(i));
    }
    auto environment = [](const char* name) -> const char* { return std::getenv(name); };
    // The first driver that starts ends the search. A failure just moves on to the next, and its
    // SDL error is not reported.
    for (const std::string& driver : videoDriversToTry(available, environment)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            return;
        }
    }
    throw std::runtime_error(noDisplayMessage);
}

VideoStarted::VideoStarted() {
    // No window framebuffer through a hidden renderer, no smoothing of the
    // scaled picture, and presentation never waits for the display.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // SDL reads this hint while its video starts, so it has to be set before startVideo.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    startVideo();
}

VideoStarted::~VideoStarted() { SDL_Quit(); }

}  // namespace volmark
