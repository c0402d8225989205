#pragma once
// The credits and the end of the program. Only the main menu includes this
// header: it is the top of the program.

namespace volmark {

// Gives the keyboard back, shows the 21 credit lines on the text console,
// waits up to 5 seconds or a new key press, and ends the program with 0.
[[noreturn]] void showCredits();

}  // namespace volmark
