#include "platform/web/wait_pacer.hpp"

#include <algorithm>

namespace volmark::web {

void WaitPacer::beginWait(double now, double milliseconds) {
    deadline_ = now + carry_ + std::max(0.0, milliseconds);
    inWait_ = true;
}

void WaitPacer::endWait(double now) {
    carry_ = std::clamp(deadline_ - now, -longestCatchUp, 0.0);
    inWait_ = false;
}

WaitPacer::Step WaitPacer::next(double now) const {
    const double behind = now - deadline_;
    if (behind < inputDelay) {
        // Sleep past the deadline, so that the waits after this one find
        // their deadlines passed and end without sleeping.
        return {true, sleepLag - behind};
    }
    if (frameYieldDue(now)) {
        return {true, 0};
    }
    if (deadline_ > heardUntil_) {
        // The page has not heard the events up to the deadline: a sleep
        // hears them and the next waits' too, where it keeps the game
        // within the sleep's lag; far behind, a yield for what is pending.
        return {true, behind < sleepLag - timerResolution ? sleepLag - behind : 0, true};
    }
    return {};
}

}  // namespace volmark::web
