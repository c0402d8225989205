// The one key table, read by both backends: the desktop finds a key by its
// USB HID usage (SDL's scancode), the browser by its KeyboardEvent.code, and
// every key must reach the key table and the typed input the same way from
// either.

#include "platform/backend/key_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/set1.hpp"
#include "pushed_keys_backend.hpp"

namespace volmark {
namespace {

// The backend must have its table on, since capture() installs the callback that fills bytes.
// Clearing first leaves just this press and release in the result, which is a copy and so outlives
// the next call.
std::vector<uint8_t> bytesOfPressAndRelease(PushedKeysBackend& backend, auto event) {
    backend.bytes.clear();
    event(true);
    event(false);
    return backend.bytes;
}

TEST(KeyTable, EveryRowSendsTheSameBytesFromAScancodeAndFromABrowserName) {
    PushedKeysBackend desktop, browser;
    desktop.capture();
    browser.capture();
    for (const KeyRow& row : keyRows()) {
        SCOPED_TRACE(row.code.empty() ? std::to_string(row.usage) : std::string(row.code));
        // Usage 0 stands for no key, so a row holding it could not be reached from a scancode.
        ASSERT_NE(row.usage, 0);
        const std::vector<uint8_t> fromUsage =
            bytesOfPressAndRelease(desktop, [&](bool press) { desktop.usageEvent(row.usage, press); });
        std::vector<uint8_t> expected;
        // Pause sends its whole sequence, 225 29 69 225 157 197, at the press and nothing at the
        // release, so the usual pair of codes is not expected.
        if (row.pause) {
            const auto pause = set1::pauseKeyBytes(false);
            expected.assign(pause.begin(), pause.end());
        } else {
            // The prefix goes before the release code as well as the press code. KeyA gives 30,
            // 158; ArrowUp gives four bytes, prefix and code twice over.
            if (row.key.prefixed) expected.push_back(set1::prefix);
            expected.push_back(row.key.code);
            if (row.key.prefixed) expected.push_back(set1::prefix);
            expected.push_back(set1::released(row.key.code));
        }
        EXPECT_EQ(fromUsage, expected);
        // Some rows answer to a second usage, which must send the same bytes as the first; 0 means
        // the row has none.
        if (row.isoUsage != 0) {
            EXPECT_EQ(bytesOfPressAndRelease(desktop, [&](bool press) { desktop.usageEvent(row.isoUsage, press); }),
                      expected);
        }
        // This comes after the scancode checks so that rows without a browser name are still
        // tested from the desktop side.
        if (row.code.empty()) {
            continue;  // a key browsers do not name
        }
        EXPECT_EQ(bytesOfPressAndRelease(browser, [&](bool press) { browser.codeEvent(row.code, press); }),
                  expected);
    }
}

// Typed with the table off: control, extended and keypad rows type the same
// bytes in both builds, with NumLock either way (a keypad key with NumLock
// off is reported by the browser under its cursor name); text rows type the
// character the system reports, given here.
TEST(KeyTable, EveryRowTypesTheSameFromAScancodeAndFromABrowserName) {
    // Neither backend calls capture(), because typed keys are not queued while the table is on.
    PushedKeysBackend desktop, browser;
    for (const KeyRow& row : keyRows()) {
        if (row.code.empty()) continue;
        for (bool numLock : {false, true}) {
            SCOPED_TRACE(std::string(row.code) + (numLock ? " NumLock on" : ""));
            // Extended rows, and keypad rows with NumLock off, keep this word. If one of them
            // wrongly typed the reported text, the desktop would queue twelve single letters
            // instead of one answer.
            std::string reported = "Unidentified";
            if (row.typing == Typing::text) reported = "q";
            if (row.typing == Typing::keypad && numLock) reported = std::string(1, keypadCharacter(row));
            // A control row is reported by name, such as "Enter", yet must type its control byte,
            // here 13.
            if (row.typing == Typing::control) reported = std::string(row.code);
            desktop.desktopTypes(row.usage, numLock, reported);
            browser.browserTypes(row.code, numLock, reported);
            // Reading the answers empties both queues, so nothing carries over into the next
            // NumLock state or row.
            const std::vector<std::string> fromDesktop = desktop.typedAnswers();
            EXPECT_EQ(fromDesktop, browser.typedAnswers());
            // Two empty lists would also compare equal, so the count is checked too: one answer
            // for a row that types, none for Pause or a row that types nothing.
            const bool types = row.typing != Typing::nothing && !row.pause;
            EXPECT_EQ(fromDesktop.size(), types ? 1u : 0u);
        }
    }
}

// The tests above take their expected bytes from the rows themselves and would miss a wrong code
// in the table; the values here are written out independently.
TEST(KeyTable, BrowserNamesGiveTheirSet1CodesAndTyping) {
    struct KeyCase {
        const char* name;
        bool prefixed;
        uint8_t code;
        Typing typing;
        uint8_t controlByte;
    };
    // Several pairs share a code and differ in the prefix: Slash and NumpadDivide are both 53,
    // Delete and NumpadDecimal both 83. The control byte is 0 for rows that are not control keys.
    const KeyCase cases[] = {
        {"Escape", false, set1::escape, Typing::control, 27},
        {"Enter", false, set1::enter, Typing::control, 13},
        {"NumpadEnter", true, set1::enter, Typing::control, 13},
        {"Space", false, set1::space, Typing::text, 0},
        {"ArrowUp", true, set1::up, Typing::extended, 0},
        {"ArrowDown", true, set1::down, Typing::extended, 0},
        {"Numpad8", false, set1::up, Typing::keypad, 0},
        {"Numpad2", false, set1::down, Typing::keypad, 0},
        {"Backspace", false, set1::backspace, Typing::control, 8},
        {"Tab", false, set1::tab, Typing::control, 9},
        {"KeyQ", false, 16, Typing::text, 0},
        {"KeyA", false, 30, Typing::text, 0},
        {"KeyZ", false, 44, Typing::text, 0},
        {"KeyY", false, 21, Typing::text, 0},
        {"Digit2", false, 3, Typing::text, 0},
        {"Digit0", false, 11, Typing::text, 0},
        {"F1", false, 59, Typing::extended, 0},
        {"F11", false, 87, Typing::extended, 0},
        {"CapsLock", false, set1::capsLock, Typing::nothing, 0},
        {"NumLock", false, set1::numLock, Typing::nothing, 0},
        {"ShiftLeft", false, 42, Typing::nothing, 0},
        {"AltLeft", false, set1::leftAlt, Typing::nothing, 0},
        {"AltRight", true, set1::leftAlt, Typing::nothing, 0},
        {"ControlRight", true, 29, Typing::nothing, 0},
        {"NumpadDivide", true, 53, Typing::text, 0},
        {"Slash", false, 53, Typing::text, 0},
        {"Delete", true, 83, Typing::extended, 0},
        {"NumpadDecimal", false, 83, Typing::keypad, 0},
        {"IntlBackslash", false, 86, Typing::text, 0},
        {"IntlRo", false, 115, Typing::text, 0},
        {"KanaMode", false, 112, Typing::nothing, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyRow* row = keyForCode(c.name);
        // An assertion rather than an expectation, because the lines below dereference the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->key, (Set1Key{c.prefixed, c.code}));
        EXPECT_EQ(row->typing, c.typing);
        EXPECT_EQ(row->controlByte, c.controlByte);
    }
}

// Names must match exactly, including case and trailing spaces. The empty name needs care, since
// rows for keys browsers do not name hold an empty code and must not be found by it.
TEST(KeyTable, NamesAndUsagesOfNoPcKeyGiveNothing) {
    for (const char* name : {"", "Fn", "MediaPlayPause", "keya", "KeyA ", "F13", "Unidentified"}) {
        EXPECT_EQ(keyForCode(name), nullptr) << '"' << name << '"';
    }
    // Unknown, keypad =, F13, Mute, and past the keyboard page's end.
    for (int usage : {-1, 0, 103, 104, 127, 255, 256, 1000}) {
        // Usage 0 must not match the rows whose second usage is 0, and -1 and 1000 must be turned
        // away rather than used as an index.
        EXPECT_EQ(keyForUsage(usage), nullptr) << usage;
    }
}

// Every key of a full-size PC keyboard, as browsers name them, reaches the
// game, each with a code of its own.
TEST(KeyTable, EveryKeyOfAPcKeyboardHasACodeOfItsOwn) {
    // Pause is left out, as it sends a sequence rather than one code. With the loops below the set
    // holds 46 + 26 + 10 + 10 + 12 = 104 names.
    std::set<std::string> names = {
        "Escape", "Backquote", "Minus", "Equal", "Backspace", "Tab", "BracketLeft", "BracketRight",
        "Enter", "CapsLock", "Semicolon", "Quote", "Backslash", "ShiftLeft", "IntlBackslash", "Comma",
        "Period", "Slash", "ShiftRight", "ControlLeft", "MetaLeft", "AltLeft", "Space", "AltRight",
        "MetaRight", "ContextMenu", "ControlRight", "PrintScreen", "ScrollLock", "Insert", "Home",
        "PageUp", "Delete", "End", "PageDown", "ArrowUp", "ArrowLeft", "ArrowDown", "ArrowRight",
        "NumLock", "NumpadDivide", "NumpadMultiply", "NumpadSubtract", "NumpadAdd", "NumpadEnter",
        "NumpadDecimal"};
    for (char c = 'A'; c <= 'Z'; ++c) names.insert(std::string("Key") + c);
    for (char c = '0'; c <= '9'; ++c) names.insert(std::string("Digit") + c);
    for (char c = '0'; c <= '9'; ++c) names.insert(std::string("Numpad") + c);
    for (int f = 1; f <= 12; ++f) names.insert("F" + std::to_string(f));
    // A slot has to take in the prefix as well as the code, or Enter and NumpadEnter would
    // collide.
    std::set<int> slots;
    for (const std::string& name : names) {
        const KeyRow* row = keyForCode(name);
        ASSERT_NE(row, nullptr) << name;
        // The insertion fails if an earlier name took the slot. Names come in sorted order, so the
        // message gives the later one of the two.
        EXPECT_TRUE(slots.insert(slotOf(row->key)).second) << name << " shares its code";
        EXPECT_GT(row->key.code, 0) << name;
        EXPECT_LT(row->key.code, set1::codeCount) << name;
    }
}

}  // namespace
}  // namespace volmark
