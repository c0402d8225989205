#pragma once
// PC scan code set 1: the bytes the keyboard sends. A press sends the key's
// make code (1 to 127), a release the same code with bit 7 set; the keys of
// the separate cursor block and the other grey duplicates send the prefix
// byte first, then the code of the key in the same place on the keypad or
// main block.

#include <cstdint>

namespace volmark::set1 {

constexpr uint8_t prefix = 224;
constexpr uint8_t releaseBit = 128;
// Make codes run from 0 to 127, one key table entry each.
constexpr int codeCount = 128;

constexpr uint8_t escape = 1;
constexpr uint8_t backspace = 14;
constexpr uint8_t tab = 15;
constexpr uint8_t enter = 28;
constexpr uint8_t leftAlt = 56;  // right Alt: the prefix, then this
constexpr uint8_t space = 57;
constexpr uint8_t capsLock = 58;
constexpr uint8_t numLock = 69;
constexpr uint8_t scrollLock = 70;
constexpr uint8_t up = 72;    // keypad 8; the cursor key adds the prefix
constexpr uint8_t down = 80;  // keypad 2; the cursor key adds the prefix

// The byte a release of the key sends.
constexpr uint8_t released(uint8_t code) { return static_cast<uint8_t>(code | releaseBit); }
constexpr bool isRelease(uint8_t byte) { return (byte & releaseBit) != 0; }

}  // namespace volmark::set1
