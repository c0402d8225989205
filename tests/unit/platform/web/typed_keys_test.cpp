#include "platform/web/typed_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace volmark::web {
namespace {

LockCorrection afterPresses(std::initializer_list<const char*> names) {
    LockCorrection locks;
    for (const char* name : names) locks.notePress(*keyForCode(name));
    return locks;
}

// What the press types, its answers one after another.
std::string typed(const char* code, const char* character, bool numLock, bool command,
                  const LockCorrection& locks = {}) {
    std::string all;
    for (const std::string& key : typedKeys({keyForCode(code), character, numLock, command}, locks)) all += key;
    return all;
}

struct TypedCase {
    const char* code;
    const char* character;  // KeyboardEvent.key
    bool numLock;
    bool command;
    std::string expected;
};

TEST(WebTypedKeys, PressesTypeWhatTheDialogsExpect) {
    using namespace std::string_literals;
    const TypedCase cases[] = {
        {"KeyA", "a", false, false, "a"},
        {"KeyA", "A", false, false, "A"},
        {"Digit5", "5", false, false, "5"},
        {"Space", " ", false, false, " "},
        {"Backspace", "Backspace", false, false, "\b"},
        {"Enter", "Enter", false, false, "\r"},
        {"NumpadEnter", "Enter", true, false, "\r"},
        {"Escape", "Escape", false, false, "\x1b"},
        {"Tab", "Tab", false, false, "\t"},
        // Keys without a character: 0, then the set-1 code.
        {"ArrowUp", "ArrowUp", false, false, "\0\x48"s},
        {"F1", "F1", false, false, "\0\x3b"s},
        {"Delete", "Delete", false, false, "\0\x53"s},
        // The keypad types digits with NumLock on, and is a cursor block without.
        {"Numpad8", "8", true, false, "8"},
        {"Numpad8", "ArrowUp", false, false, "\0\x48"s},
        {"NumpadDecimal", ",", true, false, ","},
        // Modifiers, locks, dead keys and shortcuts type nothing.
        {"ShiftLeft", "Shift", false, false, ""},
        {"CapsLock", "CapsLock", false, false, ""},
        {"Quote", "Dead", false, false, ""},
        {"KeyQ", "Unidentified", false, false, ""},
        {"KeyC", "c", false, true, ""},
        // Characters go into the PC character set, or are dropped.
        {"KeyE", "\xc3\xa9", false, false, "\x82"},  // é
        {"Digit4", "\xe2\x82\xac", false, false, ""},  // the euro sign has no PC code
        // What the system reports is typed, as on the desktop: a character
        // typed with Alt (Option) held, AltGr's, and each character of a
        // longer key value.
        {"KeyE", "\xe2\x82\xac\xc3\xa9", false, false, "\x82"},
        {"KeyQ", "@", false, false, "@"},
        {"Quote", "e\xcc\x81", false, false, "e"},
        {"KeyA", "A", false, false, "A"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.code + std::string(" ") + c.character);
        EXPECT_EQ(typed(c.code, c.character, c.numLock, c.command), c.expected);
    }
}

// A lock pressed while the key table was on changes nothing that is typed
// afterwards: letters keep their case and the keypad its kind.
TEST(WebTypedKeys, LockPressesTheTableReceivedAreUndone) {
    const LockCorrection caps = afterPresses({"CapsLock"});
    EXPECT_TRUE(caps.capsFlipped());
    EXPECT_EQ(typed("KeyA", "A", false, false, caps), "a");
    EXPECT_EQ(typed("KeyA", "a", false, false, caps), "A");
    EXPECT_EQ(typed("Digit1", "1", false, false, caps), "1");
    EXPECT_EQ(typed("Quote", "\xc3\xa4", false, false, caps), "\x8e");  // ä types Ä
    EXPECT_EQ(typed("KeyQ", "qa", false, false, caps), "QA");

    const LockCorrection num = afterPresses({"NumLock"});
    EXPECT_TRUE(num.numFlipped());
    // The system says NumLock is on, as the table's press left it: the
    // keypad moves as it did before the press.
    EXPECT_EQ(typed("Numpad2", "2", true, false, num), std::string("\0\x50", 2));
    // And the other way, with the digit taken from the key itself.
    EXPECT_EQ(typed("Numpad2", "ArrowDown", false, false, num), "2");

    const LockCorrection twice = afterPresses({"CapsLock", "NumLock", "CapsLock", "NumLock"});
    EXPECT_FALSE(twice.capsFlipped());
    EXPECT_FALSE(twice.numFlipped());
    const LockCorrection others = afterPresses({"ShiftLeft", "ScrollLock", "KeyA"});
    EXPECT_FALSE(others.capsFlipped());
    EXPECT_FALSE(others.numFlipped());
}

}  // namespace
}  // namespace volmark::web
