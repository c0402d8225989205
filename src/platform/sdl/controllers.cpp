/*
 * Turns controller buttons into the scancodes of the keys they stand for, and keeps the open
 * devices and the held buttons in two maps, both by SDL instance id. press and release answer with
 * a key for the caller to act on and send nothing themselves. remove uses the bits that press left
 * in held_ to report the keys still down.
 */
#include "platform/sdl/controllers.hpp"

#include <algorithm>

namespace volmark {

namespace {

struct ButtonRow {
    SDL_GameControllerButton button;
    SDL_Scancode key;
};

// Every button that plays, and the key it stands for. The cursor keys, not
// the keypad's 8 and 2: they send the same prefixed codes as the keyboard's
// arrows.
constexpr ButtonRow buttonRows[] = {
    {SDL_CONTROLLER_BUTTON_A, SDL_SCANCODE_SPACE},
    {SDL_CONTROLLER_BUTTON_B, SDL_SCANCODE_ESCAPE},
    {SDL_CONTROLLER_BUTTON_BACK, SDL_SCANCODE_ESCAPE},
    {SDL_CONTROLLER_BUTTON_START, SDL_SCANCODE_RETURN},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_SCANCODE_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_SCANCODE_DOWN},
};

}  // namespace

std::optional<SDL_Scancode> keyForButton(uint8_t button) {
    for (const ButtonRow& row : buttonRows) {
        if (row.button == button) {
            return row.key;
        }
    }
    return std::nullopt;
}

// After an earlier closeAll the maps are empty, so this closes nothing twice.
Controllers::~Controllers() { closeAll(); }

void Controllers::open(int deviceIndex) {
    // Device indexes shift as controllers come and go, so the maps use the instance id, which
    // stays the same while the device is connected.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || open_.count(id) > 0) {
        return;  // not there any more, or already open
    }
    if (SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex)) {
        open_[id] = controller;
    }
}

void Controllers::closeAll() {
    for (auto& [id, controller] : open_) {
        SDL_GameControllerClose(controller);
    }
    open_.clear();
    held_.clear();
}

std::optional<SDL_Scancode> Controllers::press(SDL_JoystickID controller, uint8_t button) {
    std::optional<SDL_Scancode> key = keyForButton(button);
    if (key) {
        // Only buttons with a row get here, which keeps the index below the bitset's size; set
        // throws beyond it.
        held_[controller].set(button);
    }
    return key;
}

std::optional<SDL_Scancode> Controllers::release(SDL_JoystickID controller, uint8_t button) {
    std::optional<SDL_Scancode> key = keyForButton(button);
    if (auto found = held_.find(controller); key && found != held_.end()) {
        found->second.reset(button);
    }
    // The key is returned even when no press was on record, as after forgetHeld.
    return key;
}

std::vector<SDL_Scancode> Controllers::remove(SDL_JoystickID controller) {
    if (auto found = open_.find(controller); found != open_.end()) {
        SDL_GameControllerClose(found->second);
        open_.erase(found);
    }
    std::vector<SDL_Scancode> keys;
    auto held = held_.find(controller);
    if (held == held_.end()) {
        return keys;
    }
    for (std::size_t button = 0; button < held->second.size(); ++button) {
        std::optional<SDL_Scancode> key = keyForButton(static_cast<uint8_t>(button));
        // B and Back both stand for ESCAPE: with both held, the search keeps that key from being
        // listed twice.
        if (held->second.test(button) && key &&
            std::find(keys.begin(), keys.end(), *key) == keys.end()) {
            keys.push_back(*key);
        }
    }
    held_.erase(held);
    return keys;
}

void Controllers::forgetHeld() { held_.clear(); }

}  // namespace volmark
