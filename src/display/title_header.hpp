#pragma once
// The title and version line at the top of the main menu, the result screen
// and, kept from the menu, the setup dialog and the options screen.

#include "display/page.hpp"

namespace volmark {

// The title in big letters and the line below it. The line's words, "1.0"
// included, belong to the title screen; the program's own version is
// programVersion() in program/.
inline constexpr const char* titleText = "Volmark";
inline constexpr const char* titleVersionLine = "v1.0 alpha by pale_Quorn";

// Draws "Volmark" at (19, 6) in base colour 100, scaled 5 by 5, and the
// version line at (19, 50) in base colour 247. Draws only: nothing is shown.
void drawTitleHeader(Page& page);

}  // namespace volmark
