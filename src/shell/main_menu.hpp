#pragma once
// The top of the program: the main menu and the palette switch. Only
// start-up includes this header.

namespace volmark {

// The home screen: New game, Options, Change palette, Exit. Never returns;
// Exit ends the program through the credits.
[[noreturn]] void mainMenu();

// Toggles paletteName between "normal.pal" and "bright.pal" and loads it.
void switchPalette();

}  // namespace volmark
