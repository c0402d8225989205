#include "platform/sdl/lock_keys.hpp"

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

SDL_Keymod flipped(SDL_Keymod state, SDL_Keymod toggles) {
    return static_cast<SDL_Keymod>(state ^ toggles);
}

}  // namespace

void LockKeys::received(SDL_Scancode scancode) { received_ = flipped(received_, lockOf(scancode)); }

void LockKeys::correctFromNowOn(SDL_Keymod toggles) {
    corrected_ = flipped(corrected_, static_cast<SDL_Keymod>(toggles & (KMOD_CAPS | KMOD_NUM)));
    dropText_ = 0;
}

std::optional<std::string> LockKeys::correctedText(std::string utf8) {
    const char drop = dropText_;
    dropText_ = 0;
    if (drop != 0 && utf8 == std::string(1, drop)) {
        return std::nullopt;
    }
    if ((corrected_ & KMOD_CAPS) != 0) {
        return otherCase(std::move(utf8));
    }
    return utf8;
}

std::optional<char> LockKeys::keypadPress(SDL_Scancode scancode, bool playerNumLock) {
    dropText_ = 0;
    const char character = keypadCharacter(scancode);
    if (character == 0 || (corrected_ & KMOD_NUM) == 0) {
        return std::nullopt;
    }
    // The window system's Num Lock is the other one: it types the key's
    // character exactly when the player's does not.
    if (playerNumLock) {
        return character;
    }
    dropText_ = character;
    return std::nullopt;
}

std::string LockKeys::otherCase(std::string utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            utf8[i] = static_cast<char>(volmark::otherCase(byte));
        } else if (byte == 0xC3 && i + 1 < utf8.size() && (utf8[i + 1] & 0xC0) == 0x80) {
            // U+00C0 to U+00FF: the second byte holds the low six bits, and
            // a letter's other case differs from it in one of them.
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            const char32_t turned = volmark::otherCase(0xC0 | (next & 0x3F));
            utf8[i + 1] = static_cast<char>(0x80 | (turned & 0x3F));
            ++i;
        }
    }
    return utf8;
}

char LockKeys::keypadCharacter(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return static_cast<char>('1' + (scancode - SDL_SCANCODE_KP_1));
    }
    if (scancode == SDL_SCANCODE_KP_0) return '0';
    if (scancode == SDL_SCANCODE_KP_PERIOD) return '.';
    return 0;
}

}  // namespace volmark
