#pragma once
// Input pushed into SDL's event queue as the system would deliver it, for
// the tests of the keys the backend keeps and of game controllers.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace volmark::pushed {

inline void push(SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

inline void key(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    push(event);
}

inline SDL_Event buttonEvent(SDL_JoystickID controller, uint8_t button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = controller;
    event.cbutton.button = button;
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

inline void button(SDL_JoystickID controller, uint8_t which, bool down) {
    SDL_Event event = buttonEvent(controller, which, down);
    push(event);
}

inline void controllerRemoved(SDL_JoystickID controller) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERDEVICEREMOVED;
    event.cdevice.which = controller;
    push(event);
}

inline void focusLost() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(event);
}

// An event an SDL timer pushes later, from its own thread, while the test
// waits in the backend.
struct Later {
    SDL_Event event{};
    std::atomic<bool> fired{false};
    SDL_TimerID timer = 0;

    void at(uint32_t milliseconds) { timer = SDL_AddTimer(milliseconds, fire, this); }
    ~Later() { SDL_RemoveTimer(timer); }

    static uint32_t fire(uint32_t, void* data) {
        auto* later = static_cast<Later*>(data);
        SDL_PushEvent(&later->event);
        later->fired = true;
        return 0;
    }
};

}  // namespace volmark::pushed
