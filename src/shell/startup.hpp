#pragma once
// Shell's top: the game's entry. Only the program (src/program/) includes it.

namespace volmark {

// The program's entry: creates the state, reads the delay setting, seeds the
// random generator, switches the key table on and the display to graphics,
// loads the normal palette and enters the menu. Never returns; the program
// ends by throwing ProgramExit.
[[noreturn]] void startUp();

}  // namespace volmark
