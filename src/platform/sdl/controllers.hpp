#pragma once
// Game controllers, for players who share a sofa: a few buttons stand for
// the keys the game reads, and go through the same key path as the
// keyboard. A is SPACE, B and Back are ESC, the d-pad's up and down are the
// cursor keys Up and Down, Start is ENTER; the other buttons do nothing.
//
// Any number of controllers may be plugged in or out while the game runs;
// each is known by its SDL instance id. The buttons each one holds are
// remembered, so that a controller pulled out with a button down releases
// its key.

#include <SDL2/SDL.h>

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace volmark {

// The key a controller button stands for; nothing for the other buttons.
std::optional<SDL_Scancode> keyForButton(uint8_t button);

class Controllers {
public:
    Controllers() = default;
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // A controller was plugged in (SDL_CONTROLLERDEVICEADDED, by device
    // index): opens it, so that SDL sends its button events.
    void open(int deviceIndex);
    // Closes every open controller; to be called before SDL shuts down.
    void closeAll();

    // A button went down or up: the key it stands for, if any. A press is
    // remembered as held until its release, its controller's removal or
    // forgetHeld().
    std::optional<SDL_Scancode> press(SDL_JoystickID controller, uint8_t button);
    std::optional<SDL_Scancode> release(SDL_JoystickID controller, uint8_t button);

    // A controller was unplugged (SDL_CONTROLLERDEVICEREMOVED, by instance
    // id): closes it and gives the keys of the buttons it still held, each
    // once, for the caller to release.
    std::vector<SDL_Scancode> remove(SDL_JoystickID controller);

    // Every button counts as up from now on (the keys went up elsewhere).
    void forgetHeld();

private:
    using Buttons = std::bitset<SDL_CONTROLLER_BUTTON_MAX>;

    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::map<SDL_JoystickID, Buttons> held_;
};

}  // namespace volmark
