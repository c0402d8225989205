// The key table as the desktop reads it: SDL's scancodes, which are the USB
// HID usages the table lists, give the set-1 codes a PC keyboard sends.

#include "platform/backend/key_table.hpp"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace volmark {
namespace {

// Reduces a table row to the key it sends, so the tests below can compare one value. A scancode
// serves as the usage number unchanged. Two cases give an empty result: no row has that usage, or
// the row is marked pause, since Pause sends a longer sequence in set 1 that one code with an
// optional prefix cannot hold. Tests that need to tell these cases apart call keyForUsage
// themselves.
std::optional<Set1Key> set1KeyFor(SDL_Scancode scancode) {
    const KeyRow* row = keyForUsage(scancode);
    if (row == nullptr || row->pause) return std::nullopt;
    return row->key;
}

// Expected result of set1KeyFor for one scancode. The 224 is kept apart from the code as a flag,
// so right Ctrl is {true, 29} against {false, 29} for left Ctrl.
struct KeyCase {
    SDL_Scancode scancode;
    bool prefixed;
    uint8_t code;
};

// The whole PC keyboard outside the letter rows, which have their own test.
const KeyCase keyCases[] = {
    {SDL_SCANCODE_ESCAPE, false, 1},       {SDL_SCANCODE_1, false, 2},
    {SDL_SCANCODE_9, false, 10},           {SDL_SCANCODE_0, false, 11},
    {SDL_SCANCODE_MINUS, false, 12},       {SDL_SCANCODE_EQUALS, false, 13},
    {SDL_SCANCODE_BACKSPACE, false, 14},   {SDL_SCANCODE_TAB, false, 15},
    {SDL_SCANCODE_LEFTBRACKET, false, 26}, {SDL_SCANCODE_RIGHTBRACKET, false, 27},
    {SDL_SCANCODE_RETURN, false, 28},      {SDL_SCANCODE_LCTRL, false, 29},
    {SDL_SCANCODE_SEMICOLON, false, 39},   {SDL_SCANCODE_APOSTROPHE, false, 40},
    {SDL_SCANCODE_GRAVE, false, 41},       {SDL_SCANCODE_LSHIFT, false, 42},
    {SDL_SCANCODE_BACKSLASH, false, 43},   {SDL_SCANCODE_COMMA, false, 51},
    {SDL_SCANCODE_PERIOD, false, 52},      {SDL_SCANCODE_SLASH, false, 53},
    {SDL_SCANCODE_RSHIFT, false, 54},      {SDL_SCANCODE_KP_MULTIPLY, false, 55},
    {SDL_SCANCODE_LALT, false, 56},        {SDL_SCANCODE_SPACE, false, 57},
    {SDL_SCANCODE_CAPSLOCK, false, 58},    {SDL_SCANCODE_F1, false, 59},
    {SDL_SCANCODE_F10, false, 68},         {SDL_SCANCODE_NUMLOCKCLEAR, false, 69},
    {SDL_SCANCODE_SCROLLLOCK, false, 70},  {SDL_SCANCODE_KP_7, false, 71},
    {SDL_SCANCODE_KP_8, false, 72},        {SDL_SCANCODE_KP_9, false, 73},
    {SDL_SCANCODE_KP_MINUS, false, 74},    {SDL_SCANCODE_KP_4, false, 75},
    {SDL_SCANCODE_KP_5, false, 76},        {SDL_SCANCODE_KP_6, false, 77},
    {SDL_SCANCODE_KP_PLUS, false, 78},     {SDL_SCANCODE_KP_1, false, 79},
    {SDL_SCANCODE_KP_2, false, 80},        {SDL_SCANCODE_KP_3, false, 81},
    {SDL_SCANCODE_KP_0, false, 82},        {SDL_SCANCODE_KP_PERIOD, false, 83},
    {SDL_SCANCODE_F11, false, 87},         {SDL_SCANCODE_F12, false, 88},
    // The grey keys: prefix 224, then the code of the key in the same place.
    {SDL_SCANCODE_KP_ENTER, true, 28},     {SDL_SCANCODE_RCTRL, true, 29},
    {SDL_SCANCODE_KP_DIVIDE, true, 53},    {SDL_SCANCODE_RALT, true, 56},
    {SDL_SCANCODE_HOME, true, 71},         {SDL_SCANCODE_UP, true, 72},
    {SDL_SCANCODE_PAGEUP, true, 73},       {SDL_SCANCODE_LEFT, true, 75},
    {SDL_SCANCODE_RIGHT, true, 77},        {SDL_SCANCODE_END, true, 79},
    {SDL_SCANCODE_DOWN, true, 80},         {SDL_SCANCODE_PAGEDOWN, true, 81},
    {SDL_SCANCODE_INSERT, true, 82},       {SDL_SCANCODE_DELETE, true, 83},
};

TEST(KeyTableOnTheDesktop, EveryPcKeyGivesItsSet1Code) {
    for (const KeyCase& c : keyCases) {
        auto key = set1KeyFor(c.scancode);
        // A key that is missing from the table ends the test at once, while a wrong code is
        // reported and the loop goes on.
        ASSERT_TRUE(key.has_value()) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(*key, (Set1Key{c.prefixed, c.code})) << SDL_GetScancodeName(c.scancode);
    }
}

TEST(KeyTableOnTheDesktop, LettersFollowTheKeyboardRows) {
    // Each row of letters has consecutive codes from its first key.
    const std::pair<std::string, uint8_t> rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30},
                                                     {"ZXCVBNM", 44}};
    for (const auto& [letters, first] : rows) {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            // D is the third letter of its row, so i is 2 and the code expected is 30 + 2 = 32;
            // its scancode is SDL_SCANCODE_A + 3, as SDL numbers letters by the alphabet.
            auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letters[i] - 'A'));
            EXPECT_EQ(set1KeyFor(scancode), (Set1Key{false, static_cast<uint8_t>(first + i)}))
                << letters[i];
        }
    }
}

TEST(KeyTableOnTheDesktop, CursorKeysShareTheKeypadCodesButCarryThePrefix) {
    const std::pair<SDL_Scancode, SDL_Scancode> pairs[] = {
        {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},     {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},
        {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},   {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6},
        {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7},   {SDL_SCANCODE_END, SDL_SCANCODE_KP_1},
        {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0}, {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD},
    };
    for (const auto& [cursor, keypad] : pairs) {
        auto grey = set1KeyFor(cursor);
        auto pad = set1KeyFor(keypad);
        ASSERT_TRUE(grey && pad);
        // Left and keypad 4 both give 75, so the flags checked next are the only difference
        // between the two keys.
        EXPECT_EQ(grey->code, pad->code) << SDL_GetScancodeName(cursor);
        EXPECT_TRUE(grey->prefixed);
        EXPECT_FALSE(pad->prefixed);
    }
}

TEST(KeyTableOnTheDesktop, UnprefixedCodesAreUnique) {
    // Two plain keys on one code would be indistinguishable in the key table;
    // only the ISO key beside Enter deliberately shares the backslash's place.
    std::set<uint8_t> seen;
    // Goes through every scancode number, named or not, so a row added to the table is checked
    // without being listed here.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        auto scancode = static_cast<SDL_Scancode>(s);
        auto key = set1KeyFor(scancode);
        // Pause drops out as well, because set1KeyFor gives nothing for it. Prefixed keys are left
        // out since they share codes with plain ones on purpose, such as 28 on both Enter keys.
        if (!key || key->prefixed || scancode == SDL_SCANCODE_NONUSHASH) continue;
        EXPECT_TRUE(seen.insert(key->code).second) << SDL_GetScancodeName(scancode);
        // A press code must fit in 1 to 127, because the release of a key is the same code with
        // 128 added: 1 and 129 for Escape.
        EXPECT_GE(key->code, 1);
        EXPECT_LT(key->code, 128);
    }
}

TEST(KeyTableOnTheDesktop, KeysAPcLacksAreNotMapped) {
    for (SDL_Scancode s : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_F13,
                           SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIONEXT}) {
        EXPECT_FALSE(set1KeyFor(s).has_value()) << SDL_GetScancodeName(s);
    }
}

// What a press types with the key table off: the system's character, or
// bytes of the key's own.
TEST(KeyTableOnTheDesktop, PressesTypeAsTheirKindSays) {
    using namespace std::string_literals;
    // systemText means the character comes from the system, and bytes is then empty. With
    // systemText false, bytes is the whole of what the press types, and empty bytes mean that it
    // types nothing, as for Shift or Pause.
    struct TypedCase {
        SDL_Scancode scancode;
        bool numLock;
        bool systemText;
        std::string bytes;
    };
    // The extended keys type a zero byte and then their set-1 code: Up gives 0, 0x48, which is 72,
    // and F1 gives 0, 0x3b, which is 59. The s suffix keeps the length; a plain literal would end
    // at its leading zero and compare as empty.
    const TypedCase cases[] = {
        {SDL_SCANCODE_BACKSPACE, false, false, "\b"},
        {SDL_SCANCODE_RETURN, false, false, "\r"},
        {SDL_SCANCODE_KP_ENTER, true, false, "\r"},
        {SDL_SCANCODE_ESCAPE, false, false, "\x1b"},
        {SDL_SCANCODE_TAB, false, false, "\t"},
        {SDL_SCANCODE_A, false, true, ""},
        {SDL_SCANCODE_5, false, true, ""},
        {SDL_SCANCODE_SPACE, false, true, ""},
        {SDL_SCANCODE_NONUSHASH, false, true, ""},
        {SDL_SCANCODE_KP_DIVIDE, false, true, ""},
        {SDL_SCANCODE_KP_8, true, true, ""},
        {SDL_SCANCODE_KP_8, false, false, "\0\x48"s},
        {SDL_SCANCODE_KP_PERIOD, false, false, "\0\x53"s},
        {SDL_SCANCODE_UP, true, false, "\0\x48"s},
        {SDL_SCANCODE_DELETE, false, false, "\0\x53"s},
        {SDL_SCANCODE_F1, false, false, "\0\x3b"s},
        {SDL_SCANCODE_F12, false, false, "\0\x58"s},
        {SDL_SCANCODE_SYSREQ, false, false, "\0\x54"s},
        {SDL_SCANCODE_LSHIFT, false, false, ""},
        {SDL_SCANCODE_RALT, false, false, ""},
        {SDL_SCANCODE_CAPSLOCK, false, false, ""},
        {SDL_SCANCODE_PAUSE, false, false, ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode) + std::string(c.numLock ? " NumLock on" : ""));
        const KeyRow* row = keyForUsage(c.scancode);
        // Keys that type nothing, Pause among them, must still have a row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(typesSystemText(*row, c.numLock), c.systemText);
        EXPECT_EQ(typedBytes(*row, c.numLock), c.bytes);
    }
}

// Every row of the table is found by its scancodes, and the keys that both builds used to map differently are
// now one: the ISO key beside Enter is the backslash, the Japanese and
// Brazilian keys and SysRq reach the key table.
TEST(KeyTableOnTheDesktop, EveryUsageIsAScancodeSdlKnows) {
    for (const KeyRow& row : keyRows()) {
        for (uint16_t usage : {row.usage, row.isoUsage}) {
            // A usage of 0 marks an unused slot and is also SDL_SCANCODE_UNKNOWN, so it is not
            // looked up.
            if (usage == 0) continue;
            EXPECT_LT(usage, SDL_NUM_SCANCODES) << row.code;
            // Compares addresses, so the lookup must return the very row in the table rather than
            // a copy. It also shows that no two rows claim the same usage, since only one of them
            // could be found.
            EXPECT_EQ(keyForUsage(usage), &row) << row.code;
        }
    }
    EXPECT_EQ(keyForUsage(SDL_SCANCODE_NONUSHASH), keyForUsage(SDL_SCANCODE_BACKSLASH));
    EXPECT_EQ(set1KeyFor(SDL_SCANCODE_INTERNATIONAL1), (Set1Key{false, 115}));
    EXPECT_EQ(set1KeyFor(SDL_SCANCODE_INTERNATIONAL2), (Set1Key{false, 112}));
    EXPECT_EQ(set1KeyFor(SDL_SCANCODE_INTERNATIONAL3), (Set1Key{false, 125}));
    EXPECT_EQ(set1KeyFor(SDL_SCANCODE_INTERNATIONAL4), (Set1Key{false, 121}));
    EXPECT_EQ(set1KeyFor(SDL_SCANCODE_INTERNATIONAL5), (Set1Key{false, 123}));
    EXPECT_EQ(set1KeyFor(SDL_SCANCODE_SYSREQ), (Set1Key{false, 84}));
    // Pause is checked through its row, as set1KeyFor hides it behind an empty result.
    ASSERT_NE(keyForUsage(SDL_SCANCODE_PAUSE), nullptr);
    EXPECT_TRUE(keyForUsage(SDL_SCANCODE_PAUSE)->pause);
}

}  // namespace
}  // namespace volmark
