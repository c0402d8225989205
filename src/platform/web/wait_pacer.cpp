/*
 * Sets each wait's deadline and answers, step by step, whether to yield before it ends.
 */
#include "platform/web/wait_pacer.hpp"

#include <algorithm>

namespace volmark::web {

void WaitPacer::beginWait(double now, double milliseconds) {
    // A carry of -30 counts as about -16.7, so a 20 ms wait lasts 3.3.
    deadline_ = now + std::max(carry_, -longestCatchUp) + std::max(0.0, milliseconds);
    yieldedInWait_ = false;
}

WaitPacer::Step WaitPacer::next(double now) const {
    const double ahead = deadline_ - now;
    if (ahead > runAhead) {
        return {true, ahead};
    }
    if (frameYieldDue(now)) {
        return {true, 0};
    }
    if (!yieldedInWait_) {
        return {true, 0, true};
    }
    return {};
}

}  // namespace volmark::web
