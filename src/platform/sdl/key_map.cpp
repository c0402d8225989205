/*
 * Answers three questions about an SDL scancode from one table: its set-1 code, how a press of it
 * is typed, and its control byte. The compiler turns keyRows into rowOfScancode, an index by
 * scancode, and the three public functions go through rowFor to reach their row. All of this is
 * constant data without state, so calls may come in any order. To add or change a key, edit its
 * row in keyRows; the index follows by itself.
 */
#include "platform/sdl/key_map.hpp"

#include <array>

#include "platform/set1.hpp"

namespace volmark {

namespace {

// What a press of the key gives the typed-character source.
enum class Typing : uint8_t {
    nothing,   // modifiers and locks
    text,      // a character, through SDL text input
    control,   // the row's control byte
    extended,  // 0 followed by the set-1 code
    keypad,    // text while NumLock is on, extended while it is off
};

// One key of the table. Rows are filled in by position, so the order of these fields must match
// the rows below. A row may leave out the last field, which is then 0; a row marked control has to
// give it.
struct KeyRow {
    SDL_Scancode scancode;
    Set1Key key;
    Typing typing;
    uint8_t controlByte = 0;  // for Typing::control
};

// A key sent without the prefix. The flag is what separates keys that share a code: keypad 7 is
// plain(71) and Home is grey(71).
constexpr Set1Key plain(uint8_t code) { return {false, code}; }
// The grey keys of the enhanced keyboard: the prefix, then the code of the
// key that sits in the same place on the keypad or main block.
constexpr Set1Key grey(uint8_t code) { return {true, code}; }

using enum Typing;

// Every key of the PC keyboard, one row each. Letter codes follow the rows
// of the keyboard, not the alphabet.
constexpr KeyRow keyRows[] = {
    // The main block.
    {SDL_SCANCODE_ESCAPE, plain(set1::escape), control, 27},
    {SDL_SCANCODE_1, plain(2), text},
    {SDL_SCANCODE_2, plain(3), text},
    {SDL_SCANCODE_3, plain(4), text},
    {SDL_SCANCODE_4, plain(5), text},
    {SDL_SCANCODE_5, plain(6), text},
    {SDL_SCANCODE_6, plain(7), text},
    {SDL_SCANCODE_7, plain(8), text},
    {SDL_SCANCODE_8, plain(9), text},
    {SDL_SCANCODE_9, plain(10), text},
    {SDL_SCANCODE_0, plain(11), text},
    {SDL_SCANCODE_MINUS, plain(12), text},
    {SDL_SCANCODE_EQUALS, plain(13), text},
    {SDL_SCANCODE_BACKSPACE, plain(set1::backspace), control, 8},
    {SDL_SCANCODE_TAB, plain(set1::tab), control, 9},
    {SDL_SCANCODE_Q, plain(16), text},
    {SDL_SCANCODE_W, plain(17), text},
    {SDL_SCANCODE_E, plain(18), text},
    {SDL_SCANCODE_R, plain(19), text},
    {SDL_SCANCODE_T, plain(20), text},
    {SDL_SCANCODE_Y, plain(21), text},
    {SDL_SCANCODE_U, plain(22), text},
    {SDL_SCANCODE_I, plain(23), text},
    {SDL_SCANCODE_O, plain(24), text},
    {SDL_SCANCODE_P, plain(25), text},
    {SDL_SCANCODE_LEFTBRACKET, plain(26), text},
    {SDL_SCANCODE_RIGHTBRACKET, plain(27), text},
    {SDL_SCANCODE_RETURN, plain(set1::enter), control, 13},
    {SDL_SCANCODE_LCTRL, plain(29), nothing},
    {SDL_SCANCODE_A, plain(30), text},
    {SDL_SCANCODE_S, plain(31), text},
    {SDL_SCANCODE_D, plain(32), text},
    {SDL_SCANCODE_F, plain(33), text},
    {SDL_SCANCODE_G, plain(34), text},
    {SDL_SCANCODE_H, plain(35), text},
    {SDL_SCANCODE_J, plain(36), text},
    {SDL_SCANCODE_K, plain(37), text},
    {SDL_SCANCODE_L, plain(38), text},
    {SDL_SCANCODE_SEMICOLON, plain(39), text},
    {SDL_SCANCODE_APOSTROPHE, plain(40), text},
    {SDL_SCANCODE_GRAVE, plain(41), text},
    {SDL_SCANCODE_LSHIFT, plain(42), nothing},
    {SDL_SCANCODE_BACKSLASH, plain(43), text},
    {SDL_SCANCODE_NONUSHASH, plain(43), text},  // the ISO key in the same place
    {SDL_SCANCODE_Z, plain(44), text},
    {SDL_SCANCODE_X, plain(45), text},
    {SDL_SCANCODE_C, plain(46), text},
    {SDL_SCANCODE_V, plain(47), text},
    {SDL_SCANCODE_B, plain(48), text},
    {SDL_SCANCODE_N, plain(49), text},
    {SDL_SCANCODE_M, plain(50), text},
    {SDL_SCANCODE_COMMA, plain(51), text},
    {SDL_SCANCODE_PERIOD, plain(52), text},
    {SDL_SCANCODE_SLASH, plain(53), text},
    {SDL_SCANCODE_RSHIFT, plain(54), nothing},
    {SDL_SCANCODE_LALT, plain(set1::leftAlt), nothing},
    {SDL_SCANCODE_SPACE, plain(set1::space), text},
    {SDL_SCANCODE_CAPSLOCK, plain(set1::capsLock), nothing},
    {SDL_SCANCODE_NONUSBACKSLASH, plain(86), text},
    // Function keys and the other two lock keys.
    {SDL_SCANCODE_F1, plain(59), extended},
    {SDL_SCANCODE_F2, plain(60), extended},
    {SDL_SCANCODE_F3, plain(61), extended},
    {SDL_SCANCODE_F4, plain(62), extended},
    {SDL_SCANCODE_F5, plain(63), extended},
    {SDL_SCANCODE_F6, plain(64), extended},
    {SDL_SCANCODE_F7, plain(65), extended},
    {SDL_SCANCODE_F8, plain(66), extended},
    {SDL_SCANCODE_F9, plain(67), extended},
    {SDL_SCANCODE_F10, plain(68), extended},
    {SDL_SCANCODE_F11, plain(87), extended},
    {SDL_SCANCODE_F12, plain(88), extended},
    {SDL_SCANCODE_NUMLOCKCLEAR, plain(set1::numLock), nothing},
    {SDL_SCANCODE_SCROLLLOCK, plain(set1::scrollLock), nothing},
    {SDL_SCANCODE_SYSREQ, plain(84), extended},
    // The numeric keypad.
    {SDL_SCANCODE_KP_MULTIPLY, plain(55), text},
    {SDL_SCANCODE_KP_7, plain(71), keypad},
    {SDL_SCANCODE_KP_8, plain(set1::up), keypad},
    {SDL_SCANCODE_KP_9, plain(73), keypad},
    {SDL_SCANCODE_KP_MINUS, plain(74), text},
    {SDL_SCANCODE_KP_4, plain(75), keypad},
    {SDL_SCANCODE_KP_5, plain(76), keypad},
    {SDL_SCANCODE_KP_6, plain(77), keypad},
    {SDL_SCANCODE_KP_PLUS, plain(78), text},
    {SDL_SCANCODE_KP_1, plain(79), keypad},
    {SDL_SCANCODE_KP_2, plain(set1::down), keypad},
    {SDL_SCANCODE_KP_3, plain(81), keypad},
    {SDL_SCANCODE_KP_0, plain(82), keypad},
    {SDL_SCANCODE_KP_PERIOD, plain(83), keypad},
    {SDL_SCANCODE_KP_ENTER, grey(set1::enter), control, 13},
    {SDL_SCANCODE_KP_DIVIDE, grey(53), text},
    // The grey keys outside the keypad.
    {SDL_SCANCODE_RCTRL, grey(29), nothing},
    {SDL_SCANCODE_RALT, grey(set1::leftAlt), nothing},
    {SDL_SCANCODE_PRINTSCREEN, grey(55), extended},
    {SDL_SCANCODE_HOME, grey(71), extended},
    {SDL_SCANCODE_UP, grey(set1::up), extended},
    {SDL_SCANCODE_PAGEUP, grey(73), extended},
    {SDL_SCANCODE_LEFT, grey(75), extended},
    {SDL_SCANCODE_RIGHT, grey(77), extended},
    {SDL_SCANCODE_END, grey(79), extended},
    {SDL_SCANCODE_DOWN, grey(set1::down), extended},
    {SDL_SCANCODE_PAGEDOWN, grey(81), extended},
    {SDL_SCANCODE_INSERT, grey(82), extended},
    {SDL_SCANCODE_DELETE, grey(83), extended},
    {SDL_SCANCODE_LGUI, grey(91), nothing},
    {SDL_SCANCODE_RGUI, grey(92), nothing},
    {SDL_SCANCODE_APPLICATION, grey(93), extended},
};

// Negative, because 0 is a real row: the first one, Escape. The index type must therefore stay
// signed.
constexpr int16_t noRow = -1;

// For each SDL scancode, its row in keyRows or noRow.
constexpr auto rowOfScancode = [] {
    // Runs at compile time, as the variable it fills is constexpr. A lookup is then one array
    // access instead of a search through the rows.
    std::array<int16_t, SDL_NUM_SCANCODES> rows{};
    // Without this fill the unlisted scancodes would hold 0 and act as Escape.
    rows.fill(noRow);
    for (std::size_t i = 0; i < std::size(keyRows); ++i) {
        auto& slot = rows[static_cast<std::size_t>(keyRows[i].scancode)];
        // A throw reached during constant evaluation is a compile error, so a doubled scancode
        // stops the build. Only the scancode has to be unique: BACKSLASH and NONUSHASH have a row
        // each and share code 43.
        if (slot != noRow) throw "key table: a scancode listed twice";
        slot = static_cast<int16_t>(i);
    }
    return rows;
}();

// Finds the row of a scancode, or null when it has none; the callers must test for that. The
// pointer leads into the constant table and stays valid for the whole run of the program.
const KeyRow* rowFor(SDL_Scancode scancode) {
    const auto index = static_cast<std::size_t>(scancode);
    // The scancode comes from outside and may lie past the end of the index. A negative value
    // would turn into a huge one in the cast and be caught here too.
    if (index >= rowOfScancode.size()) {
        return nullptr;
    }
    int16_t row = rowOfScancode[index];
    return row == noRow ? nullptr : &keyRows[row];
}

}  // namespace

// Callers must look at the prefix as well as the code: Return and keypad Enter give the same code,
// and only the second is prefixed.
std::optional<Set1Key> set1KeyFor(SDL_Scancode scancode) {
    const KeyRow* row = rowFor(scancode);
    if (row == nullptr) {
        return std::nullopt;
    }
    return row->key;
}

// Translates the private Typing of the row into the public TypedKind. A key without a row types
// nothing, like a modifier. NumLock matters for the keypad rows alone.
TypedKind typedKindFor(SDL_Scancode scancode, bool numLock) {
    const KeyRow* row = rowFor(scancode);
    if (row == nullptr) {
        return TypedKind::none;
    }
    switch (row->typing) {
        case nothing: return TypedKind::none;
        case text: return TypedKind::text;
        case control: return TypedKind::control;
        case extended: return TypedKind::extended;
        // Keypad 8 is text with NumLock on, and extended with it off, like the Up arrow. Keypad
        // plus, minus and multiply are marked text in the table and so stay text in both states.
        case keypad: return numLock ? TypedKind::text : TypedKind::extended;
    }
    return TypedKind::none;
}

// Gives 0 both for a key without a row and for a row without a control byte, so 0 means there is
// none. Tab gives 9; Return and keypad Enter both give 13.
uint8_t controlByteFor(SDL_Scancode scancode) {
    const KeyRow* row = rowFor(scancode);
    return row == nullptr ? 0 : row->controlByte;
}

}  // namespace volmark
