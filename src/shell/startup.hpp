#pragma once
// Shell's top: the game's entry. Only the program (src/program/) includes it.

#include <string>

namespace volmark {

// The game's entry: creates the state, takes `dataPath` (the data folder,
// with its trailing separator, as "./data/") as the folder of every data and
// settings file, reads the delay setting, seeds the random generator,
// switches the key table on and the display to graphics, loads the normal
// palette and enters the menu. Never returns; the program ends by throwing
// ProgramExit.
[[noreturn]] void startUp(const std::string& dataPath);

}  // namespace volmark
