#pragma once
// The key state table: 128 entries indexed by set-1 scan code, 1 while the
// key is down. Filled by the key handler while the table is on.

#include <cstdint>
#include <initializer_list>

#include "platform/set1.hpp"

namespace volmark {

// The keys the game asks for.
namespace scan {
constexpr int16_t escape = set1::escape;
constexpr int16_t enter = set1::enter;
constexpr int16_t space = set1::space;
constexpr int16_t up = set1::up;
constexpr int16_t down = set1::down;
}  // namespace scan

void installKeyboard();
void removeKeyboard();
// 1 if the key is down now, 0 otherwise (and for codes outside 0 to 127).
int16_t keyDown(int16_t code);
// Polls the keys until none of them is down: how a screen waits for a press
// to end, so that one press makes one step. Each pass tests the keys in the
// order given and starts again at the first one found down.
void waitForKeysUp(std::initializer_list<int16_t> codes);
// Runs once for every byte the keyboard sends.
void keyHandler(uint8_t byte);
bool keyboardInstalled();
// Back to the start of the run: table off (nothing captured) and all keys up.
void resetKeyboard();

}  // namespace volmark
