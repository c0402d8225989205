#pragma once
// A message for the player after the game's window has gone, in a box of the
// desktop's own (SDL's simple message box): for a player who started the
// game from a menu and has no terminal to read standard error in.

#include <string>

namespace volmark {

// Shows an error box with the title and the text, and returns when the
// player has closed it: true then. False, at once, when no box can be shown
// (a video driver that has none, as SDL's dummy driver); the caller has said
// the same on standard error already, so nothing more is said.
bool showErrorBox(const std::string& title, const std::string& text);

}  // namespace volmark
