/*
 * Draws the title page once, polls the key table until ESC is down, then removes the keyboard
 * before ending the program.
 */
#include "shell/title_screen.hpp"

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/title_header.hpp"
#include "shell/fatal.hpp"
#include "shell/state.hpp"

namespace volmark {

void titleScreen() {
    clearPage(backPage, 0);
    drawTitleHeader(backPage);
    copyToScreen(backPage);
    while (keyDown(scan::escape) == 0) {
    }
    removeKeyboard();
    endProgram(0);
}

}  // namespace volmark
