#include "platform/backend/key_table.hpp"

#include <algorithm>
#include <array>

#include "platform/set1.hpp"

namespace volmark {

namespace {

using enum Typing;

// A row of a key of the main block or keypad, and of a grey key of the
// enhanced keyboard: the prefix, then the code of the key that sits in the
// same place on the keypad or main block.
constexpr KeyRow plain(uint8_t code, std::string_view name, uint16_t usage, Typing typing,
                       uint8_t controlByte = 0) {
    return {{false, code}, name, usage, 0, typing, controlByte, false};
}
constexpr KeyRow grey(uint8_t code, std::string_view name, uint16_t usage, Typing typing,
                      uint8_t controlByte = 0) {
    KeyRow row = plain(code, name, usage, typing, controlByte);
    row.key.prefixed = true;
    return row;
}

// USB HID usages of the keyboard page that the rows below spell out, in the
// usage tables' order.
namespace usage {
constexpr uint16_t a = 4;        // to z = 29
constexpr uint16_t digit1 = 30;  // to digit9 = 38, digit0 = 39
constexpr uint16_t enter = 40, escape = 41, backspace = 42, tab = 43, space = 44, minus = 45,
                   equal = 46, bracketLeft = 47, bracketRight = 48, backslash = 49,
                   nonUsHash = 50, semicolon = 51, quote = 52, backquote = 53, comma = 54,
                   period = 55, slash = 56, capsLock = 57;
constexpr uint16_t f1 = 58;  // to f12 = 69
constexpr uint16_t printScreen = 70, scrollLock = 71, pause = 72, insert = 73, home = 74,
                   pageUp = 75, del = 76, end = 77, pageDown = 78, right = 79, left = 80,
                   down = 81, up = 82, numLock = 83, numpadDivide = 84, numpadMultiply = 85,
                   numpadSubtract = 86, numpadAdd = 87, numpadEnter = 88;
constexpr uint16_t numpad1 = 89;  // to numpad9 = 97
constexpr uint16_t numpad0 = 98, numpadDecimal = 99, intlBackslash = 100, contextMenu = 101;
constexpr uint16_t intlRo = 135, kanaMode = 136, intlYen = 137, convert = 138, nonConvert = 139;
constexpr uint16_t sysRq = 154;
constexpr uint16_t controlLeft = 224, shiftLeft = 225, altLeft = 226, metaLeft = 227,
                   controlRight = 228, shiftRight = 229, altRight = 230, metaRight = 231;

constexpr uint16_t letter(char c) { return static_cast<uint16_t>(a + (c - 'A')); }
constexpr uint16_t digit(int d) { return static_cast<uint16_t>(d == 0 ? digit1 + 9 : digit1 + d - 1); }
constexpr uint16_t function(int n) { return static_cast<uint16_t>(f1 + n - 1); }
constexpr uint16_t numpad(int d) { return static_cast<uint16_t>(d == 0 ? numpad0 : numpad1 + d - 1); }
}  // namespace usage

// The ISO keyboard's key beside Enter has a usage of its own (non-US #) but
// sits where the US keyboard's backslash does: it sends the same set-1 code,
// and browsers name both Backslash.
constexpr KeyRow backslashRow() {
    KeyRow row = plain(43, "Backslash", usage::backslash, text);
    row.isoUsage = usage::nonUsHash;
    return row;
}

constexpr KeyRow pauseRow() {
    KeyRow row = plain(0, "Pause", usage::pause, nothing);
    row.pause = true;
    return row;
}

using usage::letter, usage::digit, usage::function, usage::numpad;

// Every key of the PC keyboard, one row each, in the order of their codes
// within each block. Letter codes follow the rows of the keyboard, not the
// alphabet.
constexpr KeyRow rows[] = {
    // The main block.
    plain(set1::escape, "Escape", usage::escape, control, 27),
    plain(2, "Digit1", digit(1), text),
    plain(3, "Digit2", digit(2), text),
    plain(4, "Digit3", digit(3), text),
    plain(5, "Digit4", digit(4), text),
    plain(6, "Digit5", digit(5), text),
    plain(7, "Digit6", digit(6), text),
    plain(8, "Digit7", digit(7), text),
    plain(9, "Digit8", digit(8), text),
    plain(10, "Digit9", digit(9), text),
    plain(11, "Digit0", digit(0), text),
    plain(12, "Minus", usage::minus, text),
    plain(13, "Equal", usage::equal, text),
    plain(set1::backspace, "Backspace", usage::backspace, control, 8),
    plain(set1::tab, "Tab", usage::tab, control, 9),
    plain(16, "KeyQ", letter('Q'), text),
    plain(17, "KeyW", letter('W'), text),
    plain(18, "KeyE", letter('E'), text),
    plain(19, "KeyR", letter('R'), text),
    plain(20, "KeyT", letter('T'), text),
    plain(21, "KeyY", letter('Y'), text),
    plain(22, "KeyU", letter('U'), text),
    plain(23, "KeyI", letter('I'), text),
    plain(24, "KeyO", letter('O'), text),
    plain(25, "KeyP", letter('P'), text),
    plain(26, "BracketLeft", usage::bracketLeft, text),
    plain(27, "BracketRight", usage::bracketRight, text),
    plain(set1::enter, "Enter", usage::enter, control, 13),
    plain(set1::leftCtrl, "ControlLeft", usage::controlLeft, nothing),
    plain(30, "KeyA", letter('A'), text),
    plain(31, "KeyS", letter('S'), text),
    plain(32, "KeyD", letter('D'), text),
    plain(33, "KeyF", letter('F'), text),
    plain(34, "KeyG", letter('G'), text),
    plain(35, "KeyH", letter('H'), text),
    plain(36, "KeyJ", letter('J'), text),
    plain(37, "KeyK", letter('K'), text),
    plain(38, "KeyL", letter('L'), text),
    plain(39, "Semicolon", usage::semicolon, text),
    plain(40, "Quote", usage::quote, text),
    plain(41, "Backquote", usage::backquote, text),
    plain(42, "ShiftLeft", usage::shiftLeft, nothing),
    backslashRow(),
    plain(44, "KeyZ", letter('Z'), text),
    plain(45, "KeyX", letter('X'), text),
    plain(46, "KeyC", letter('C'), text),
    plain(47, "KeyV", letter('V'), text),
    plain(48, "KeyB", letter('B'), text),
    plain(49, "KeyN", letter('N'), text),
    plain(50, "KeyM", letter('M'), text),
    plain(51, "Comma", usage::comma, text),
    plain(52, "Period", usage::period, text),
    plain(53, "Slash", usage::slash, text),
    plain(54, "ShiftRight", usage::shiftRight, nothing),
    plain(set1::leftAlt, "AltLeft", usage::altLeft, nothing),
    plain(set1::space, "Space", usage::space, text),
    plain(set1::capsLock, "CapsLock", usage::capsLock, nothing),
    plain(86, "IntlBackslash", usage::intlBackslash, text),
    // Keys of Japanese and Brazilian keyboards.
    plain(112, "KanaMode", usage::kanaMode, nothing),
    plain(115, "IntlRo", usage::intlRo, text),
    plain(121, "Convert", usage::convert, nothing),
    plain(123, "NonConvert", usage::nonConvert, nothing),
    plain(125, "IntlYen", usage::intlYen, text),
    // Function keys and the other two lock keys.
    plain(59, "F1", function(1), extended),
    plain(60, "F2", function(2), extended),
    plain(61, "F3", function(3), extended),
    plain(62, "F4", function(4), extended),
    plain(63, "F5", function(5), extended),
    plain(64, "F6", function(6), extended),
    plain(65, "F7", function(7), extended),
    plain(66, "F8", function(8), extended),
    plain(67, "F9", function(9), extended),
    plain(68, "F10", function(10), extended),
    plain(87, "F11", function(11), extended),
    plain(88, "F12", function(12), extended),
    plain(set1::numLock, "NumLock", usage::numLock, nothing),
    plain(set1::scrollLock, "ScrollLock", usage::scrollLock, nothing),
    // Alt+PrintScreen's own key on keyboards that have it; browsers name it
    // as PrintScreen or not at all.
    plain(84, "", usage::sysRq, extended),
    pauseRow(),
    // The numeric keypad.
    plain(55, "NumpadMultiply", usage::numpadMultiply, text),
    plain(71, "Numpad7", numpad(7), keypad),
    plain(set1::up, "Numpad8", numpad(8), keypad),
    plain(73, "Numpad9", numpad(9), keypad),
    plain(74, "NumpadSubtract", usage::numpadSubtract, text),
    plain(75, "Numpad4", numpad(4), keypad),
    plain(76, "Numpad5", numpad(5), keypad),
    plain(77, "Numpad6", numpad(6), keypad),
    plain(78, "NumpadAdd", usage::numpadAdd, text),
    plain(79, "Numpad1", numpad(1), keypad),
    plain(set1::down, "Numpad2", numpad(2), keypad),
    plain(81, "Numpad3", numpad(3), keypad),
    plain(82, "Numpad0", numpad(0), keypad),
    plain(83, "NumpadDecimal", usage::numpadDecimal, keypad),
    grey(set1::enter, "NumpadEnter", usage::numpadEnter, control, 13),
    grey(53, "NumpadDivide", usage::numpadDivide, text),
    // The grey keys outside the keypad.
    grey(set1::leftCtrl, "ControlRight", usage::controlRight, nothing),
    grey(set1::leftAlt, "AltRight", usage::altRight, nothing),
    grey(55, "PrintScreen", usage::printScreen, extended),
    grey(71, "Home", usage::home, extended),
    grey(set1::up, "ArrowUp", usage::up, extended),
    grey(73, "PageUp", usage::pageUp, extended),
    grey(75, "ArrowLeft", usage::left, extended),
    grey(77, "ArrowRight", usage::right, extended),
    grey(79, "End", usage::end, extended),
    grey(set1::down, "ArrowDown", usage::down, extended),
    grey(81, "PageDown", usage::pageDown, extended),
    grey(82, "Insert", usage::insert, extended),
    grey(83, "Delete", usage::del, extended),
    grey(91, "MetaLeft", usage::metaLeft, nothing),
    grey(92, "MetaRight", usage::metaRight, nothing),
    grey(93, "ContextMenu", usage::contextMenu, extended),
};

constexpr int16_t noRow = -1;
// Usages run from 0 to 255 on the keyboard page.
constexpr int usageCount = 256;

// For each usage, its row or noRow; built at compile time and checked there
// for usages and keys given twice.
constexpr auto rowOfUsage = [] {
    std::array<int16_t, usageCount> of{};
    of.fill(noRow);
    std::array<bool, keySlots> used{};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        for (uint16_t u : {rows[i].usage, rows[i].isoUsage}) {
            if (u == 0) continue;
            if (of[u] != noRow) throw "key table: a usage given twice";
            of[u] = static_cast<int16_t>(i);
        }
        if (rows[i].pause) continue;
        const auto slot = static_cast<std::size_t>(slotOf(rows[i].key));
        if (used[slot] || rows[i].key.code == 0 || rows[i].key.code >= set1::codeCount) {
            throw "key table: a key given twice or out of range";
        }
        used[slot] = true;
    }
    return of;
}();

struct NamedRow {
    std::string_view name;
    int16_t row = noRow;
};

// The rows that browsers name, sorted by name for a binary search; checked
// at compile time for names listed twice.
constexpr auto namedRows = [] {
    constexpr std::size_t named = static_cast<std::size_t>(
        std::count_if(std::begin(rows), std::end(rows), [](const KeyRow& r) { return !r.code.empty(); }));
    std::array<NamedRow, named> sorted{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (!rows[i].code.empty()) sorted[next++] = {rows[i].code, static_cast<int16_t>(i)};
    }
    std::sort(sorted.begin(), sorted.end(), [](const NamedRow& a, const NamedRow& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i - 1].name == sorted[i].name) throw "key table: a name listed twice";
    }
    return sorted;
}();

}  // namespace

std::span<const KeyRow> keyRows() { return rows; }

const KeyRow* keyForUsage(int usage) {
    if (usage <= 0 || usage >= usageCount) {
        return nullptr;
    }
    const int16_t row = rowOfUsage[static_cast<std::size_t>(usage)];
    return row == noRow ? nullptr : &rows[row];
}

const KeyRow* keyForCode(std::string_view code) {
    if (code.empty()) {
        return nullptr;
    }
    auto at = std::lower_bound(namedRows.begin(), namedRows.end(), code,
                               [](const NamedRow& row, std::string_view name) { return row.name < name; });
    if (at == namedRows.end() || at->name != code) {
        return nullptr;
    }
    return &rows[at->row];
}

bool typesSystemText(const KeyRow& row, bool numLock) {
    return row.typing == text || (row.typing == keypad && numLock);
}

std::string typedBytes(const KeyRow& row, bool numLock) {
    switch (row.typing) {
        case control:
            return std::string(1, static_cast<char>(row.controlByte));
        case keypad:
            if (numLock) return {};
            [[fallthrough]];
        case extended:
            return std::string{'\0', static_cast<char>(row.key.code)};
        case text:
        case nothing:
            return {};
    }
    return {};
}

char keypadCharacter(const KeyRow& row) {
    if (row.typing != keypad) {
        return 0;
    }
    switch (row.key.code) {
        case 71: return '7';
        case set1::up: return '8';
        case 73: return '9';
        case 75: return '4';
        case 76: return '5';
        case 77: return '6';
        case 79: return '1';
        case set1::down: return '2';
        case 81: return '3';
        case 82: return '0';
        case 83: return '.';
        default: return 0;
    }
}

}  // namespace volmark
