#pragma once
// Every key of the PC keyboard, one row each, for every backend: the key's
// USB HID usages (which are SDL's scancodes), its name in the browser
// (KeyboardEvent.code), the set-1 code the game's key handler receives and
// what a press of it types while the key table is off. Usages and browser
// names both stand for physical key positions, so nothing here depends on
// the keyboard layout or on NumLock.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// One slot per key for tables of held keys: the make code, plus 128 for the
// prefixed keys.
constexpr int keySlots = 256;
constexpr int slotOf(Set1Key key) { return key.code + (key.prefixed ? 128 : 0); }
constexpr Set1Key keyInSlot(int slot) { return {slot >= 128, static_cast<uint8_t>(slot % 128)}; }

// How a press of the key types while the key table is off.
enum class Typing : uint8_t {
    nothing,   // modifiers and locks: no character at all
    text,      // the character the system reports for the press
    control,   // Backspace, Tab, Enter, Escape: the row's control byte
    extended,  // no character: 0 followed by the set-1 code
    keypad,    // a character while NumLock is on, extended while it is off
};

struct KeyRow {
    Set1Key key;
    std::string_view code;  // KeyboardEvent.code; empty where browsers name none
    uint16_t usage = 0;     // USB HID usage on the keyboard page, SDL's scancode
    uint16_t isoUsage = 0;  // the ISO keyboard's usage for the same key, or 0
    Typing typing = Typing::nothing;
    uint8_t controlByte = 0;  // for Typing::control
    // Pause sends a sequence of its own when it goes down (set1::pauseKeyBytes)
    // and nothing when it comes up; its key is unused.
    bool pause = false;
};

// The whole table, in the order of the keyboard's blocks.
std::span<const KeyRow> keyRows();

// The row of a USB HID usage (an SDL scancode) or of a browser key name;
// nothing for keys a PC keyboard lacks.
const KeyRow* keyForUsage(int usage);
const KeyRow* keyForCode(std::string_view code);

// Whether a press of the key, with the key table off, types the character
// the system reports for it (text rows, keypad rows with NumLock on) rather
// than bytes of its own.
bool typesSystemText(const KeyRow& row, bool numLock);

// The typed-character source's answer for a press that types bytes of its
// own: its control byte, or "\0" followed by its set-1 code; "" for keys
// that type nothing or the system's character.
std::string typedBytes(const KeyRow& row, bool numLock);

// The character a keypad key types with NumLock on ('0' to '9', '.'); 0 for
// every other key.
char keypadCharacter(const KeyRow& row);

}  // namespace volmark
