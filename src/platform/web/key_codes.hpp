#pragma once
// The browser's key names (KeyboardEvent.code) to PC scan code set 1, the
// bytes the game's key handler expects, and what each key types while the
// key table is off. KeyboardEvent.code names the physical key position, so
// the mapping depends neither on the keyboard layout nor on NumLock.

#include <cstdint>
#include <optional>
#include <string_view>

namespace volmark::web {

// How a press of the key types while the key table is off.
enum class Typing : uint8_t {
    nothing,   // modifiers and locks: no character at all
    text,      // the character the browser reports for the press
    control,   // Backspace, Tab, Enter, Escape: the row's control byte
    extended,  // no character: 0 followed by the set-1 code
    keypad,    // a character while NumLock is on, extended while it is off
};

// A key of the PC keyboard: its make code (the release is code + 128), sent
// after the prefix byte 224 for the grey duplicates of the cursor block,
// right Ctrl and Alt, keypad Enter and keypad /.
struct KeyCode {
    bool prefixed = false;
    uint8_t code = 0;
    Typing typing = Typing::nothing;
    uint8_t controlByte = 0;  // for Typing::control
    bool operator==(const KeyCode&) const = default;
};

// The key a KeyboardEvent.code names; nothing for keys a PC keyboard lacks.
std::optional<KeyCode> keyCodeFor(std::string_view code);

// One slot per key for tables of held keys: the make code, plus 128 for the
// prefixed keys.
constexpr int keySlots = 256;
constexpr int slotOf(const KeyCode& key) { return key.code + (key.prefixed ? 128 : 0); }

}  // namespace volmark::web
