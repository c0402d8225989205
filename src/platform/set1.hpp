#pragma once
// PC scan code set 1: the bytes the keyboard sends. A press sends the key's
// make code (1 to 127), a release the same code with bit 7 set; the keys of
// the separate cursor block and the other grey duplicates send the prefix
// byte first, then the code of the key in the same place on the keypad or
// main block.

#include <cstdint>
#include <span>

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

// The Pause key sends its whole sequence when it goes down and nothing when
// it comes up, and does not repeat; with Ctrl down it is Break, a prefixed
// press and release sent at once. Through the key table this sets entries
// 29 and 69 and clears them again (and clears 97 with each 225), so a Ctrl
// held through Pause reads as released until it is pressed again.
inline constexpr uint8_t pauseBytes[] = {225, 29, 69, 225, 157, 197};
inline constexpr uint8_t breakBytes[] = {prefix, 70, prefix, 198};
constexpr uint8_t leftCtrl = 29;  // right Ctrl: the prefix, then this

constexpr std::span<const uint8_t> pauseKeyBytes(bool ctrlDown) {
    return ctrlDown ? std::span<const uint8_t>(breakBytes) : std::span<const uint8_t>(pauseBytes);
}

// The byte a release of the key sends.
constexpr uint8_t released(uint8_t code) { return static_cast<uint8_t>(code | releaseBit); }
constexpr bool isRelease(uint8_t byte) { return (byte & releaseBit) != 0; }

}  // namespace volmark::set1
