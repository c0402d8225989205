/*
 * Checks how an SDL scancode becomes keyboard data: set1KeyFor gives an optional scan code with a
 * flag for the 224 prefix, typedKindFor says what sort of typing a press makes under a given
 * NumLock state, and controlByteFor gives the byte of a control key. Expected values come from
 * tables written out here, and one sweep over the whole scancode range looks for two plain keys on
 * one code. No window or event queue is set up; SDL supplies the scancode numbers and the key
 * names in failure messages.
 */
#include "platform/sdl/key_map.hpp"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace volmark {
namespace {

// One expected mapping. The code is the one sent on a press; the 224 is not part of it and shows
// only as prefixed, so keypad Enter is {true, 28} and the main Enter {false, 28}.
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

TEST(KeyMap, EveryPcKeyGivesItsSet1Code) {
    for (const KeyCase& c : keyCases) {
        auto key = set1KeyFor(c.scancode);
        // The assertion leaves the test at the first unmapped key, because the next line
        // dereferences the optional.
        ASSERT_TRUE(key.has_value()) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(*key, (Set1Key{c.prefixed, c.code})) << SDL_GetScancodeName(c.scancode);
    }
}

TEST(KeyMap, LettersFollowTheKeyboardRows) {
    // Each row of letters has consecutive codes from its first key.
    const std::pair<std::string, uint8_t> rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30},
                                                     {"ZXCVBNM", 44}};
    for (const auto& [letters, first] : rows) {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            // SDL numbers the letters alphabetically, not by row, so the scancode is found from
            // the distance to A: Q is SDL_SCANCODE_A + 16, while its expected code is 16 + 0 and
            // W's is 16 + 1.
            auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letters[i] - 'A'));
            // An empty optional compares unequal to any key, so an unmapped letter fails here
            // without being dereferenced. The sum first + i is wider than a byte, hence the cast
            // inside the braces.
            EXPECT_EQ(set1KeyFor(scancode), (Set1Key{false, static_cast<uint8_t>(first + i)}))
                << letters[i];
        }
    }
}

TEST(KeyMap, CursorKeysShareTheKeypadCodesButCarryThePrefix) {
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
        EXPECT_EQ(grey->code, pad->code) << SDL_GetScancodeName(cursor);
        // Up and keypad 8 both carry 72, so this flag is all that tells them apart.
        EXPECT_TRUE(grey->prefixed);
        EXPECT_FALSE(pad->prefixed);
    }
}

TEST(KeyMap, UnprefixedCodesAreUnique) {
    // Two plain keys on one code would be indistinguishable in the key table;
    // only the ISO key beside Enter deliberately shares the backslash's place.
    std::set<uint8_t> seen;
    // An int counts through the range because the enum has no increment, and it also reaches
    // numbers SDL gives no name.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        auto scancode = static_cast<SDL_Scancode>(s);
        auto key = set1KeyFor(scancode);
        // Prefixed keys repeat plain codes by design, as Up does with 72, so they would fail the
        // insert below.
        if (!key || key->prefixed || scancode == SDL_SCANCODE_NONUSHASH) continue;
        EXPECT_TRUE(seen.insert(key->code).second) << SDL_GetScancodeName(scancode);
        EXPECT_GE(key->code, 1);
        // Bit 7 must stay free: it marks a release, as 57 for Space down becomes 185 for Space up.
        EXPECT_LT(key->code, 128);
    }
}

TEST(KeyMap, KeysAPcLacksAreNotMapped) {
    for (SDL_Scancode s : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_F13,
                           SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIONEXT}) {
        EXPECT_FALSE(set1KeyFor(s).has_value()) << SDL_GetScancodeName(s);
    }
}

// numLock is the lock state at the press, which matters for the keypad: 8 types text with it on
// and is an extended key with it off.
struct TypedCase {
    SDL_Scancode scancode;
    bool numLock;
    TypedKind kind;
};

// NumLock does not sway the other keys listed: Up stays extended with it on, and keypad divide is
// text even with it off.
TEST(KeyMap, TypedKindOfEachSortOfKey) {
    const TypedCase cases[] = {
        {SDL_SCANCODE_BACKSPACE, false, TypedKind::control},
        {SDL_SCANCODE_RETURN, false, TypedKind::control},
        {SDL_SCANCODE_KP_ENTER, true, TypedKind::control},
        {SDL_SCANCODE_ESCAPE, false, TypedKind::control},
        {SDL_SCANCODE_TAB, false, TypedKind::control},
        {SDL_SCANCODE_A, false, TypedKind::text},
        {SDL_SCANCODE_5, false, TypedKind::text},
        {SDL_SCANCODE_SPACE, false, TypedKind::text},
        {SDL_SCANCODE_SLASH, false, TypedKind::text},
        {SDL_SCANCODE_KP_DIVIDE, false, TypedKind::text},
        {SDL_SCANCODE_KP_8, true, TypedKind::text},
        {SDL_SCANCODE_KP_8, false, TypedKind::extended},
        {SDL_SCANCODE_KP_PERIOD, false, TypedKind::extended},
        {SDL_SCANCODE_UP, true, TypedKind::extended},
        {SDL_SCANCODE_DELETE, false, TypedKind::extended},
        {SDL_SCANCODE_F1, false, TypedKind::extended},
        {SDL_SCANCODE_F12, false, TypedKind::extended},
        {SDL_SCANCODE_LSHIFT, false, TypedKind::none},
        {SDL_SCANCODE_RALT, false, TypedKind::none},
        {SDL_SCANCODE_CAPSLOCK, false, TypedKind::none},
        {SDL_SCANCODE_MUTE, false, TypedKind::none},
    };
    for (const TypedCase& c : cases) {
        EXPECT_EQ(typedKindFor(c.scancode, c.numLock), c.kind)
            << SDL_GetScancodeName(c.scancode) << " numLock " << c.numLock;
    }
    // Covers the five keys classed as control above; both Enter keys give carriage return, 13.
    EXPECT_EQ(controlByteFor(SDL_SCANCODE_BACKSPACE), 8);
    EXPECT_EQ(controlByteFor(SDL_SCANCODE_TAB), 9);
    EXPECT_EQ(controlByteFor(SDL_SCANCODE_RETURN), 13);
    EXPECT_EQ(controlByteFor(SDL_SCANCODE_KP_ENTER), 13);
    EXPECT_EQ(controlByteFor(SDL_SCANCODE_ESCAPE), 27);
}

}  // namespace
}  // namespace volmark
