#pragma once
// How the player wants the picture shown, chosen on the command line, and
// what the window is called.

#include <string>

#include "platform/backend/page_geometry.hpp"

namespace volmark {

struct DisplayOptions {
    bool fullscreen = true;
    ScaleMode scale = ScaleMode::even;
    // The window's title: the game's name, and what it shows when that is
    // not a game being played (a replay).
    std::string title = "Volmark";
};

}  // namespace volmark
