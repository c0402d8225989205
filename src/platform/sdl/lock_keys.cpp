/*
 * Keeps lock-key states as SDL modifier bits and adjusts typed text for the locks marked in
 * corrected_. keypadPress can leave a character in dropText_ for the next correctedText call to
 * swallow, so it has to run before the text of the same press arrives.
 */
#include "platform/sdl/lock_keys.hpp"

#include "platform/backend/key_table.hpp"
#include "platform/backend/pc_charset.hpp"

namespace volmark {

namespace {

SDL_Keymod lockOf(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_CAPSLOCK: return KMOD_CAPS;
        case SDL_SCANCODE_NUMLOCKCLEAR: return KMOD_NUM;
        case SDL_SCANCODE_SCROLLLOCK: return KMOD_SCROLL;
        default: return KMOD_NONE;
    }
}

// Exclusive or: a lock toggled twice is back where it was, and KMOD_NONE changes nothing.
SDL_Keymod flipped(SDL_Keymod state, SDL_Keymod toggles) {
    return static_cast<SDL_Keymod>(state ^ toggles);
}

}  // namespace

void LockKeys::received(SDL_Scancode scancode) { received_ = flipped(received_, lockOf(scancode)); }

void LockKeys::correctFromNowOn(SDL_Keymod toggles) {
    // Scroll Lock is masked out; the text functions below look at Caps Lock and Num Lock only.
    corrected_ = flipped(corrected_, static_cast<SDL_Keymod>(toggles & (KMOD_CAPS | KMOD_NUM)));
    dropText_ = 0;
}

std::optional<std::string> LockKeys::correctedText(std::string utf8) {
    const char drop = dropText_;
    // Cleared before the comparison, so a mark lasts for one text at most, whether it matches or
    // not.
    dropText_ = 0;
    if (drop != 0 && utf8 == std::string(1, drop)) {
        return std::nullopt;
    }
    if ((corrected_ & KMOD_CAPS) != 0) {
        return otherCaseText(std::move(utf8));
    }
    return utf8;
}

std::optional<char> LockKeys::keypadPress(SDL_Scancode scancode, bool playerNumLock) {
    dropText_ = 0;
    const KeyRow* row = keyForUsage(scancode);
    const char character = row == nullptr ? 0 : keypadCharacter(*row);
    if (character == 0 || (corrected_ & KMOD_NUM) == 0) {
        return std::nullopt;
    }
    // The window system's Num Lock is the other one: it types the key's
    // character exactly when the player's does not.
    if (playerNumLock) {
        return character;
    }
    // With the player's Num Lock off, keypad 8 stores '8' here, and a following text "8" is
    // dropped.
    dropText_ = character;
    return std::nullopt;
}

}  // namespace volmark
