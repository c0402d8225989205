#include "shell/credits.hpp"

#include <array>
#include <string>
#include <string_view>

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "platform/platform.hpp"
#include "shell/shared/fatal.hpp"

namespace volmark {

namespace {

// The title banner as it reads in the source: '#' is the full block, '^' the
// upper half block and '_' the lower half block of the PC character set. Each
// letter is eight half-rows high, so the half blocks round its corners.
constexpr std::array<std::string_view, 4> bannerArt{
    "##   ## _#^^^#_ ##     ##_ _##  _#^#_  ##^^^#_ ##  _#^",
    "##   ## ##   ## ##     ##^#^## ##   ## ##___#^ ##_#^  ",
    " ## ##  ##   ## ##     ##   ## ##^^^## ## ^#_  ##^#_  ",
    "  ^#^   ^#___#^ ###### ##   ## ##   ## ##   ## ##  ^#_",
};

std::string bannerLine(std::string_view art) {
    std::string line;
    for (char c : art) {
        switch (c) {
            case '#': line += '\xDB'; break;  // 219
            case '_': line += '\xDC'; break;  // 220
            case '^': line += '\xDF'; break;  // 223
            default: line += ' ';
        }
    }
    return line;
}

// Every right part starts in column 30: the left part is filled up to 29
// characters.
constexpr std::size_t rightColumn = 29;

std::string filled(std::string_view left, char filler, std::string_view right) {
    std::string line{left};
    line.resize(rightColumn, filler);
    line += right;
    return line;
}

void print(const std::string& line) { platform().printLine(line, ConsoleStream::out); }

}  // namespace

void showCredits() {
    removeKeyboard();
    setTextMode();
    platform().clearTextConsole();
    for (std::string_view art : bannerArt) {
        print(bannerLine(art));
    }
    print("");
    print("Credits:");
    print("");
    print(filled("Code and idea", '.', "pale_Quorn"));
    print("");
    print(filled("Advice, help and some code", '.', "Ivo Brannigast"));
    print("");
    print(filled("GFX", '.', "Ivo Brannigast"));
    print("");
    print("Thanks to");
    print("");
    print(filled("Tarnwick", '.', "for making Fenlib"));
    print(filled("D. Halvering", '.', "for making Pixtrel"));
    print(filled("Rest of the Zelvenfolk", '.', "for being there when XK does the"));
    print(filled("", ' ', "opposite of what I want it to"));
    print("");
    // The project has no address of its own; its source says where to write.
    print(filled("Contact:", ' ', "see README.md in the Volmark source"));
    // Only a new press ends the wait early: the release of the SPACE that
    // chose Exit does not.
    platform().waitForKeyPress(5.0);
    endProgram(0);
}

}  // namespace volmark
