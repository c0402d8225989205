/*
 * Translates the browser's name for a physical key, such as "KeyQ", into its set-1 code, whether
 * the prefix byte goes before it, and how the key types. The hand-written table is sorted and
 * checked during compilation, so a lookup at run time is only a binary search over constant data.
 * Editing the table means adding or changing a row in any position; a duplicate name or key stops
 * the build.
 */
#include "platform/web/key_codes.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/set1.hpp"

namespace volmark::web {

namespace {

// The name is compared exactly, upper and lower case included, and refers to a string literal, so
// a row owns no memory.
struct KeyRow {
    std::string_view name;
    KeyCode key;
};

// A key sent without the prefix byte. In the table, controlByte is given for the keys typed as
// control and stays 0 for the others: Escape has 27, Backspace 8, Tab 9 and both Enter keys 13.
constexpr KeyCode plain(uint8_t code, Typing typing, uint8_t controlByte = 0) {
    return {false, code, typing, controlByte};
}
// The grey keys of the enhanced keyboard: the prefix, then the code of the
// key in the same place on the keypad or main block.
constexpr KeyCode grey(uint8_t code, Typing typing, uint8_t controlByte = 0) {
    // For example, ArrowUp holds code 72 like Numpad8 but with the prefix flag set, so in set 1
    // its press is 224, 72 and its release 224, 200.
    return {true, code, typing, controlByte};
}

using enum Typing;

// Every key of a PC keyboard, one row each, in the order of their codes
// within each block. Letter codes follow the rows of the keyboard.
constexpr KeyRow rows[] = {
    // The main block.
    {"Escape", plain(set1::escape, control, 27)},
    {"Digit1", plain(2, text)},
    {"Digit2", plain(3, text)},
    {"Digit3", plain(4, text)},
    {"Digit4", plain(5, text)},
    {"Digit5", plain(6, text)},
    {"Digit6", plain(7, text)},
    {"Digit7", plain(8, text)},
    {"Digit8", plain(9, text)},
    {"Digit9", plain(10, text)},
    {"Digit0", plain(11, text)},
    {"Minus", plain(12, text)},
    {"Equal", plain(13, text)},
    {"Backspace", plain(set1::backspace, control, 8)},
    {"Tab", plain(set1::tab, control, 9)},
    {"KeyQ", plain(16, text)},
    {"KeyW", plain(17, text)},
    {"KeyE", plain(18, text)},
    {"KeyR", plain(19, text)},
    {"KeyT", plain(20, text)},
    {"KeyY", plain(21, text)},
    {"KeyU", plain(22, text)},
    {"KeyI", plain(23, text)},
    {"KeyO", plain(24, text)},
    {"KeyP", plain(25, text)},
    {"BracketLeft", plain(26, text)},
    {"BracketRight", plain(27, text)},
    {"Enter", plain(set1::enter, control, 13)},
    {"ControlLeft", plain(29, nothing)},
    {"KeyA", plain(30, text)},
    {"KeyS", plain(31, text)},
    {"KeyD", plain(32, text)},
    {"KeyF", plain(33, text)},
    {"KeyG", plain(34, text)},
    {"KeyH", plain(35, text)},
    {"KeyJ", plain(36, text)},
    {"KeyK", plain(37, text)},
    {"KeyL", plain(38, text)},
    {"Semicolon", plain(39, text)},
    {"Quote", plain(40, text)},
    {"Backquote", plain(41, text)},
    {"ShiftLeft", plain(42, nothing)},
    {"Backslash", plain(43, text)},
    {"KeyZ", plain(44, text)},
    {"KeyX", plain(45, text)},
    {"KeyC", plain(46, text)},
    {"KeyV", plain(47, text)},
    {"KeyB", plain(48, text)},
    {"KeyN", plain(49, text)},
    {"KeyM", plain(50, text)},
    {"Comma", plain(51, text)},
    {"Period", plain(52, text)},
    {"Slash", plain(53, text)},
    {"ShiftRight", plain(54, nothing)},
    {"AltLeft", plain(set1::leftAlt, nothing)},
    {"Space", plain(set1::space, text)},
    {"CapsLock", plain(set1::capsLock, nothing)},
    {"IntlBackslash", plain(86, text)},
    // Keys of Japanese and Brazilian keyboards.
    {"KanaMode", plain(112, nothing)},
    {"IntlRo", plain(115, text)},
    {"Convert", plain(121, nothing)},
    {"NonConvert", plain(123, nothing)},
    {"IntlYen", plain(125, text)},
    // Function keys and the other two lock keys.
    {"F1", plain(59, extended)},
    {"F2", plain(60, extended)},
    {"F3", plain(61, extended)},
    {"F4", plain(62, extended)},
    {"F5", plain(63, extended)},
    {"F6", plain(64, extended)},
    {"F7", plain(65, extended)},
    {"F8", plain(66, extended)},
    {"F9", plain(67, extended)},
    {"F10", plain(68, extended)},
    {"F11", plain(87, extended)},
    {"F12", plain(88, extended)},
    {"NumLock", plain(set1::numLock, nothing)},
    {"ScrollLock", plain(set1::scrollLock, nothing)},
    // The numeric keypad.
    {"NumpadMultiply", plain(55, text)},
    {"Numpad7", plain(71, keypad)},
    {"Numpad8", plain(set1::up, keypad)},
    {"Numpad9", plain(73, keypad)},
    {"NumpadSubtract", plain(74, text)},
    {"Numpad4", plain(75, keypad)},
    {"Numpad5", plain(76, keypad)},
    {"Numpad6", plain(77, keypad)},
    {"NumpadAdd", plain(78, text)},
    {"Numpad1", plain(79, keypad)},
    {"Numpad2", plain(set1::down, keypad)},
    {"Numpad3", plain(81, keypad)},
    {"Numpad0", plain(82, keypad)},
    {"NumpadDecimal", plain(83, keypad)},
    {"NumpadEnter", grey(set1::enter, control, 13)},
    {"NumpadDivide", grey(53, text)},
    // The grey keys outside the keypad.
    {"ControlRight", grey(29, nothing)},
    {"AltRight", grey(set1::leftAlt, nothing)},
    {"PrintScreen", grey(55, extended)},
    {"Home", grey(71, extended)},
    {"ArrowUp", grey(set1::up, extended)},
    {"PageUp", grey(73, extended)},
    {"ArrowLeft", grey(75, extended)},
    {"ArrowRight", grey(77, extended)},
    {"End", grey(79, extended)},
    {"ArrowDown", grey(set1::down, extended)},
    {"PageDown", grey(81, extended)},
    {"Insert", grey(82, extended)},
    {"Delete", grey(83, extended)},
    {"MetaLeft", grey(91, nothing)},
    {"MetaRight", grey(92, nothing)},
    {"ContextMenu", grey(93, extended)},
};

// The rows sorted by name, for a binary search; built once at compile time
// and checked there for names listed twice and keys given twice.
constexpr auto sortedRows = [] {
    // The rows are copied first because the constexpr source table cannot be reordered in place.
    std::array<KeyRow, std::size(rows)> sorted{};
    std::copy(std::begin(rows), std::end(rows), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](const KeyRow& a, const KeyRow& b) { return a.name < b.name; });
    // Sorting has put equal names side by side, so comparing each row with the one before it finds
    // every repeat. The throw is never met at run time: reaching it while the constant is being
    // computed makes the compiler reject the table.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i - 1].name == sorted[i].name) throw "key table: a name listed twice";
    }
    // One flag for each possible key, indexed by slotOf. An index outside the array would also
    // fail the build, as constant evaluation does not allow it.
    std::array<bool, keySlots> used{};
    for (const KeyRow& row : sorted) {
        // Enter and NumpadEnter differ only in the prefix flag (both are code 28, typed as control
        // byte 13), so they pass this check only because slotOf gives them separate slots.
        if (used[static_cast<std::size_t>(slotOf(row.key))]) throw "key table: a key given twice";
        used[static_cast<std::size_t>(slotOf(row.key))] = true;
    }
    return sorted;
}();

}  // namespace

// Names without a row give no value, and the caller has to handle that. Pause is one of them: its
// press is a whole byte sequence (pauseKeyBytes in set1.hpp), which a single code with a prefix
// flag cannot hold.
std::optional<KeyCode> keyCodeFor(std::string_view code) {
    // This comparison must order names just as the sort of sortedRows does, or the search would
    // miss rows. The order is by character, not by number: F1, F10, F11, F12, F2.
    auto at = std::lower_bound(sortedRows.begin(), sortedRows.end(), code,
                               [](const KeyRow& row, std::string_view name) { return row.name < name; });
    // lower_bound gives the first row not less than the name, which need not be a match: "F13"
    // lands on F2 and is turned away by the comparison. A name after the last row, such as
    // "VolumeUp" after Tab, gives end(), which must be tested first because it cannot be
    // dereferenced.
    if (at == sortedRows.end() || at->name != code) {
        return std::nullopt;
    }
    return at->key;
}

}  // namespace volmark::web
