/*
 * Checks how the key names a browser reports become PC set 1 scan codes. keyCodeFor answers with
 * the code, whether it carries the prefix, what kind of typing the key does and the byte of a
 * control key, or with nothing for a name it doesn't know. One test compares chosen keys field by
 * field, one tries names that must be refused, and the last runs through a whole keyboard to show
 * that no two keys fall together.
 */
#include "platform/web/key_codes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/set1.hpp"

namespace volmark::web {
namespace {

struct KeyCase {
    const char* name;
    // Tells apart two keys with one code: ArrowUp and Numpad8 both have set1::up, and only the
    // arrow is prefixed.
    bool prefixed;
    uint8_t code;
    Typing typing;
    // Nonzero only in the rows with Typing::control, such as 13 for Enter.
    uint8_t controlByte;
};

// The keys the game reads, a key of each other kind, and the keys whose
// grey twin shares their code.
TEST(WebKeyCodes, KeysGiveTheirSet1CodesAndTyping) {
    // Codes follow the places of the keys, not the alphabet: Q is 16 and A is 30. Digit2 is 3, but
    // Digit0 stands at the end of its row and is 11. F11 is 87, not F1's 59 plus 10.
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
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<KeyCode> key = keyCodeFor(c.name);
        // Stops the test if there is no key, since the lines below read through the optional.
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->prefixed, c.prefixed);
        EXPECT_EQ(key->code, c.code);
        EXPECT_EQ(key->typing, c.typing);
        EXPECT_EQ(key->controlByte, c.controlByte);
    }
}

TEST(WebKeyCodes, NamesOfNoPcKeyGiveNothing) {
    // Names must match exactly, so a different case or a trailing space is enough to be refused.
    for (const char* name : {"", "Fn", "MediaPlayPause", "keya", "KeyA ", "F13", "Unidentified"}) {
        EXPECT_FALSE(keyCodeFor(name).has_value()) << '"' << name << '"';
    }
}

// Every key of a full-size PC keyboard, as browsers name them, reaches the
// game, each with a code of its own.
TEST(WebKeyCodes, EveryKeyOfAPcKeyboardHasACodeOfItsOwn) {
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
    std::set<int> slots;
    for (const std::string& name : names) {
        const std::optional<KeyCode> key = keyCodeFor(name);
        ASSERT_TRUE(key.has_value()) << name;
        // The insertion reports false if the slot is already taken, so a clash is reported at the
        // later of the two names. The slot has to take in the prefix, or Enter and NumpadEnter
        // would collide.
        EXPECT_TRUE(slots.insert(slotOf(*key)).second) << name << " shares its code";
        EXPECT_GT(key->code, 0) << name;
        EXPECT_LT(key->code, set1::codeCount) << name;
    }
}

}  // namespace
}  // namespace volmark::web
