#include "platform/web/wait_pacer.hpp"

#include <algorithm>

namespace volmark::web {

void WaitPacer::beginWait(double now, double milliseconds) {
    // A deadline still ahead carries on; one a little behind is made up; one
    // far behind (the page was in the background, or the game computed for
    // long) is forgotten.
    deadline_ = std::max(deadline_, now - longestCatchUp) + std::max(0.0, milliseconds);
}

WaitPacer::Step WaitPacer::next(double now) const {
    const double ahead = deadline_ - now;
    if (ahead > timerResolution) {
        return {true, ahead};
    }
    if (frameYieldDue(now)) {
        return {true, 0};
    }
    return {};
}

}  // namespace volmark::web
