#include "platform/sdl/key_map.hpp"

namespace volmark {

namespace {

constexpr Set1Key plain(uint8_t code) { return {false, code}; }
constexpr Set1Key grey(uint8_t code) { return {true, code}; }

// The main block: letters, digit and punctuation rows, the keys around them.
std::optional<Set1Key> mainBlockKey(SDL_Scancode s) {
    // Letter codes follow the rows of the PC keyboard, not the alphabet.
    static constexpr uint8_t letters[26] = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
    };
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        return plain(letters[s - SDL_SCANCODE_A]);
    }
    // SDL orders the digit row 1 to 9, then 0, as the PC does (codes 2 to 11).
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) {
        return plain(static_cast<uint8_t>(2 + (s - SDL_SCANCODE_1)));
    }
    switch (s) {
        case SDL_SCANCODE_ESCAPE: return plain(1);
        case SDL_SCANCODE_MINUS: return plain(12);
        case SDL_SCANCODE_EQUALS: return plain(13);
        case SDL_SCANCODE_BACKSPACE: return plain(14);
        case SDL_SCANCODE_TAB: return plain(15);
        case SDL_SCANCODE_LEFTBRACKET: return plain(26);
        case SDL_SCANCODE_RIGHTBRACKET: return plain(27);
        case SDL_SCANCODE_RETURN: return plain(28);
        case SDL_SCANCODE_LCTRL: return plain(29);
        case SDL_SCANCODE_SEMICOLON: return plain(39);
        case SDL_SCANCODE_APOSTROPHE: return plain(40);
        case SDL_SCANCODE_GRAVE: return plain(41);
        case SDL_SCANCODE_LSHIFT: return plain(42);
        case SDL_SCANCODE_BACKSLASH: return plain(43);
        case SDL_SCANCODE_NONUSHASH: return plain(43);  // the ISO key in the same place
        case SDL_SCANCODE_COMMA: return plain(51);
        case SDL_SCANCODE_PERIOD: return plain(52);
        case SDL_SCANCODE_SLASH: return plain(53);
        case SDL_SCANCODE_RSHIFT: return plain(54);
        case SDL_SCANCODE_LALT: return plain(56);
        case SDL_SCANCODE_SPACE: return plain(57);
        case SDL_SCANCODE_CAPSLOCK: return plain(58);
        case SDL_SCANCODE_NONUSBACKSLASH: return plain(86);
        default: return std::nullopt;
    }
}

// Function keys and the three lock keys.
std::optional<Set1Key> functionKey(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) {
        return plain(static_cast<uint8_t>(59 + (s - SDL_SCANCODE_F1)));
    }
    switch (s) {
        case SDL_SCANCODE_F11: return plain(87);
        case SDL_SCANCODE_F12: return plain(88);
        case SDL_SCANCODE_NUMLOCKCLEAR: return plain(69);
        case SDL_SCANCODE_SCROLLLOCK: return plain(70);
        case SDL_SCANCODE_SYSREQ: return plain(84);
        default: return std::nullopt;
    }
}

// The numeric keypad.
std::optional<Set1Key> keypadKey(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_KP_MULTIPLY: return plain(55);
        case SDL_SCANCODE_KP_7: return plain(71);
        case SDL_SCANCODE_KP_8: return plain(72);
        case SDL_SCANCODE_KP_9: return plain(73);
        case SDL_SCANCODE_KP_MINUS: return plain(74);
        case SDL_SCANCODE_KP_4: return plain(75);
        case SDL_SCANCODE_KP_5: return plain(76);
        case SDL_SCANCODE_KP_6: return plain(77);
        case SDL_SCANCODE_KP_PLUS: return plain(78);
        case SDL_SCANCODE_KP_1: return plain(79);
        case SDL_SCANCODE_KP_2: return plain(80);
        case SDL_SCANCODE_KP_3: return plain(81);
        case SDL_SCANCODE_KP_0: return plain(82);
        case SDL_SCANCODE_KP_PERIOD: return plain(83);
        case SDL_SCANCODE_KP_ENTER: return grey(28);
        case SDL_SCANCODE_KP_DIVIDE: return grey(53);
        default: return std::nullopt;
    }
}

// The grey keys of the enhanced keyboard: each sends the prefix and then the
// code of the key that sits in the same place on the keypad or main block.
std::optional<Set1Key> greyKey(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_RCTRL: return grey(29);
        case SDL_SCANCODE_RALT: return grey(56);
        case SDL_SCANCODE_PRINTSCREEN: return grey(55);
        case SDL_SCANCODE_HOME: return grey(71);
        case SDL_SCANCODE_UP: return grey(72);
        case SDL_SCANCODE_PAGEUP: return grey(73);
        case SDL_SCANCODE_LEFT: return grey(75);
        case SDL_SCANCODE_RIGHT: return grey(77);
        case SDL_SCANCODE_END: return grey(79);
        case SDL_SCANCODE_DOWN: return grey(80);
        case SDL_SCANCODE_PAGEDOWN: return grey(81);
        case SDL_SCANCODE_INSERT: return grey(82);
        case SDL_SCANCODE_DELETE: return grey(83);
        case SDL_SCANCODE_LGUI: return grey(91);
        case SDL_SCANCODE_RGUI: return grey(92);
        case SDL_SCANCODE_APPLICATION: return grey(93);
        default: return std::nullopt;
    }
}

bool isKeypadNumber(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) || s == SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

std::optional<Set1Key> set1KeyFor(SDL_Scancode scancode) {
    if (auto key = mainBlockKey(scancode)) return key;
    if (auto key = functionKey(scancode)) return key;
    if (auto key = keypadKey(scancode)) return key;
    return greyKey(scancode);
}

TypedKind typedKindFor(SDL_Scancode s, bool numLock) {
    switch (s) {
        case SDL_SCANCODE_BACKSPACE:
        case SDL_SCANCODE_TAB:
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_ESCAPE:
            return TypedKind::control;
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
            return TypedKind::none;
        case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_KP_MULTIPLY:
        case SDL_SCANCODE_KP_MINUS: case SDL_SCANCODE_KP_PLUS:
            return TypedKind::text;
        default:
            break;
    }
    if (isKeypadNumber(s)) {
        return numLock ? TypedKind::text : TypedKind::extended;
    }
    auto key = set1KeyFor(s);
    if (!key) {
        return TypedKind::none;
    }
    // Whatever else has a place in the main block types a character (letters,
    // digits, punctuation, space); the rest are the function and cursor keys.
    return (!key->prefixed && mainBlockKey(s)) ? TypedKind::text : TypedKind::extended;
}

uint8_t controlByteFor(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_ESCAPE: return 27;
        default: return 13;  // Enter and keypad Enter
    }
}

}  // namespace volmark
