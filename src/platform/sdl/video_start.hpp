#pragma once
// Starting SDL's video on a display the player can see. Left to itself SDL
// tries its drivers in turn and, with no display to be had, ends on the
// offscreen one: a game that runs where nobody sees it and waits forever
// for keys that cannot come. So a driver named in SDL_VIDEODRIVER is taken
// as asked (the tests ask for the dummy one), and otherwise only the drivers
// that show something are tried.

#include <functional>
#include <string>
#include <vector>

namespace volmark {

// What startVideo throws when no driver could open a display.
extern const char* const noDisplayMessage;

// The drivers to try, in SDL's order, out of those it has: all but the two
// that show nothing (offscreen, dummy) and the one SDL only takes when asked
// (evdev); Wayland only where a compositor could be reached at all (SDL's
// attempt without one prints its own complaint). environment gives a
// variable's value or nothing.
std::vector<std::string> videoDriversToTry(
    const std::vector<std::string>& available,
    const std::function<const char*(const char*)>& environment);

// Starts SDL's video subsystem (SDL_Init): with the driver that
// SDL_VIDEODRIVER names when it is set, else with the first driver of
// videoDriversToTry that starts. Throws std::runtime_error with SDL's reason
// for a named driver, noDisplayMessage when none starts.
void startVideo();

// SDL's video, started once by startVideo with the backend's hints for as
// long as this lives, so that the program knows there is a display before it
// does anything else (makes a file, copies a replay's data). The backend is
// handed it (SdlPlatform's constructor) and starts no video of its own; the
// end of this shuts SDL down, after the backend has gone.
class VideoStarted {
public:
    VideoStarted();
    ~VideoStarted();
    VideoStarted(const VideoStarted&) = delete;
    VideoStarted& operator=(const VideoStarted&) = delete;
};

}  // namespace volmark
