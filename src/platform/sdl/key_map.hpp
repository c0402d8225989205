#pragma once
// SDL scancodes to PC scan code set 1, the bytes the game's key handler
// expects, and what each key types while the key table is off. One table
// with a row per key holds both. Scancodes name physical key positions, so
// the mapping does not depend on the keyboard layout or on NumLock.

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <optional>

namespace volmark {

// A key as the PC keyboard reports it: the make code (the release is
// code + 128), sent after set1::prefix for the keys of the separate cursor
// block and the other "grey" duplicates (right Ctrl/Alt, keypad Enter and /),
// which share their code with the key in the same place.
struct Set1Key {
    bool prefixed = false;
    uint8_t code = 0;
    bool operator==(const Set1Key&) const = default;
};

// The set-1 key of an SDL scancode; nothing for keys a PC keyboard lacks.
std::optional<Set1Key> set1KeyFor(SDL_Scancode scancode);

// What a key press gives the typed-character source.
enum class TypedKind {
    none,        // modifiers and locks: no character at all
    text,        // the character comes from SDL text input
    control,     // Backspace, Tab, Enter, Escape: one control byte
    extended,    // no character: 0 followed by the set-1 code
};

// How a press of the key is typed. Keypad digits and the keypad point type
// text only while NumLock is on; otherwise they are cursor keys.
TypedKind typedKindFor(SDL_Scancode scancode, bool numLock);

// The control byte of a TypedKind::control key (8, 9, 13 or 27); 0 for
// every other key.
uint8_t controlByteFor(SDL_Scancode scancode);

}  // namespace volmark
