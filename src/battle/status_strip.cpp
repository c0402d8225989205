/*
 * Wipes leftover banner text or power bar from backPage between a turn's steps.
 */
#include "battle/status_strip.hpp"

#include "display/page.hpp"
#include "display/raster.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

// Both corners are painted, hence pageWidth - 1.
void clearStatusStrip() { fillBox(backPage, 0, statusStripTop, pageWidth - 1, statusStripBottom, 0); }

}  // namespace volmark
