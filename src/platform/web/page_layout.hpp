#pragma once
// What the page's script takes from the game's own code rather than work
// out again: where the picture goes on the page in each scale mode (the
// page geometry the desktop window uses too) and the name a screenshot is
// saved under. The page calls the two exports of page_layout.cpp, which
// attachPageLayout hands it.

namespace volmark::web {

// Hands the page (globalThis.volmarkPage.attachLayout) its functions for
// the picture's place and the screenshot's name. Called before the page is
// given the display memory, so it never draws without them; being called at
// all also keeps the exports in the program, which the linker would drop
// from the backend's library were nothing in it referenced.
void attachPageLayout();

}  // namespace volmark::web
