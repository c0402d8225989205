#pragma once
// How the player wants the picture shown, chosen on the command line, and
// what the window is called.

#include <string>

namespace volmark {

// How the 320x200 picture (and the text console) is scaled to the screen.
enum class ScaleMode {
    // A whole-number nearest-neighbour enlargement to at least the target
    // size, then one smooth scale to the 4:3 rectangle: every game pixel has
    // the same size on screen, with only a soft edge between neighbours.
    even,
    // Nearest neighbour straight to the 4:3 rectangle: crisp, but game rows
    // and columns differ by one screen pixel where the sizes do not divide.
    sharp,
    // The largest whole multiple that fits with the 4:3 shape kept, black
    // around: crisp and even, at the price of a smaller picture.
    integer,
};

struct DisplayOptions {
    bool fullscreen = true;
    ScaleMode scale = ScaleMode::even;
    // The window's title: the game's name, and what it shows when that is
    // not a game being played (a replay).
    std::string title = "Volmark";
};

}  // namespace volmark
