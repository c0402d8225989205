#pragma once

namespace volmark {

// Shows the title and version line of the menu layout until ESC is pressed,
// then ends the program with status 0. Stands where the main menu will be.
[[noreturn]] void titleScreen();

}  // namespace volmark
