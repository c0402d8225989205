#include "shell/title_screen.hpp"

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "shell/fatal.hpp"
#include "shell/state.hpp"

namespace volmark {

void titleScreen() {
    clearPage(backPage, 0);
    drawBigText(backPage, 19, 6, titleText, 100, 5, 5);
    drawText(backPage, 19, 50, versionText, 247);
    copyToScreen(backPage);
    while (keyDown(scan::escape) == 0) {
    }
    removeKeyboard();
    endProgram(0);
}

}  // namespace volmark
