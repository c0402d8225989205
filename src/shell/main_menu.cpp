#include "shell/main_menu.hpp"

#include "shell/fatal.hpp"

namespace volmark {

void mainMenu() { endProgram(0); }  // PLACEHOLDER: being built

void switchPalette() {}  // PLACEHOLDER: being built

}  // namespace volmark
