#include "shell/shared/fatal.hpp"

#include <utility>

#include "display/keyboard.hpp"
#include "platform/platform.hpp"

namespace volmark {

void fatalStop(std::string_view text, std::string reason) {
    // While the table is on no key reaches the wait below, so it goes first.
    removeKeyboard();
    platform().printLine(text, ConsoleStream::err);
    platform().printLine("Hit any key to return to system", ConsoleStream::err);
    platform().waitForKeyPress(waitWithoutLimit);
    throw ProgramExit{1, std::move(reason)};
}

void endProgram(int status) { throw ProgramExit{status}; }

}  // namespace volmark
