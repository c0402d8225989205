#pragma once
// The lock keys across a time of the key table on. While the table is on
// every key goes to the game alone, yet the window system still toggles its
// Caps Lock and Num Lock on their presses. When the table goes off, the
// presses the game received are undone, so the locks stand as the player
// left them before; presses made in another window meanwhile never reached
// the game and stay.
//
// The backend undoes them in the window system where it can (an X server,
// x11_server.hpp). Where it cannot, typed input is corrected from then on
// instead, for as long as the program runs: letters come out in the other
// case after an odd number of Caps Lock presses, keypad keys type as the
// other Num Lock state has them. Lock presses while the table is off count
// as usual. Scroll Lock changes no typed input.
//
// SDL's own record of the locks (SDL_GetModState) is kept as the player
// sees them: the presses received are undone in it too.

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace volmark {

class LockKeys {
public:
    // The table goes on: no press received yet.
    void tableOn() { received_ = KMOD_NONE; }
    // A press (not an auto-repeat) that reached the key table.
    void received(SDL_Scancode scancode);
    // The locks toggled an odd number of times by the presses received
    // since the table went on (KMOD_CAPS, KMOD_NUM, KMOD_SCROLL).
    SDL_Keymod toggledWhileOn() const { return received_; }
    // The table goes off and these toggles stay in the window system: typed
    // input is corrected for them from now on.
    void correctFromNowOn(SDL_Keymod toggles);

    // A text input event's UTF-8 as the player's locks type it; nothing when
    // the text stands for a keypad key press whose character the player's
    // Num Lock does not type.
    std::optional<std::string> correctedText(std::string utf8);
    // A key press while the table is off, seen before its text: with
    // playerNumLock the Num Lock state the player has, returns the character
    // a keypad key types that the window system will not send; it notes a
    // character it will send that must not be typed.
    std::optional<char> keypadPress(SDL_Scancode scancode, bool playerNumLock);

private:
    SDL_Keymod received_ = KMOD_NONE;
    SDL_Keymod corrected_ = KMOD_NONE;
    char dropText_ = 0;  // the keypad character the window system will send in vain
};

}  // namespace volmark
