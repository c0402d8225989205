#pragma once
// The key state table: 128 entries indexed by set-1 scan code, 1 while the
// key is down. Filled by the key handler while the table is on.

#include <cstdint>

namespace volmark {

namespace scan {
constexpr int16_t escape = 1;
constexpr int16_t enter = 28;
constexpr int16_t space = 57;
constexpr int16_t up = 72;
constexpr int16_t down = 80;
}  // namespace scan

void installKeyboard();
void removeKeyboard();
// 1 if the key is down now, 0 otherwise (and for codes outside 0 to 127).
int16_t keyDown(int16_t code);
// Runs once for every byte the keyboard sends.
void keyHandler(uint8_t byte);
bool keyboardInstalled();
// Back to the start of the run: table off (nothing captured) and all keys up.
void resetKeyboard();

}  // namespace volmark
