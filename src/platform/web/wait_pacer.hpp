#pragma once
// The pace of the game's waits in a browser page. The game runs on the
// page's one thread and must give control back to the browser for keys to
// arrive and pictures to be shown; but a browser holds chained timeouts to
// some 4 ms, so sleeping in every short wait (a flight waits about 2 ms a
// step) would slow the game down to half its speed or less.
//
// So the waits run against a deadline that carries over from one wait to
// the next: each wait moves it on by its own length, control goes back to
// the browser only when the deadline lies more than the timer resolution
// ahead (and then until the deadline), and a wait whose deadline is near or
// past returns at once. Over any stretch longer than a frame the time spent
// is what the waits asked for: a timeout that wakes late is made up by the
// next waits, up to one frame's worth. At least once a frame the game
// yields anyway, so keys arrive and pictures are shown during any work.
//
// Times are in milliseconds of the browser's monotonic clock.

namespace volmark::web {

class WaitPacer {
public:
    // What browsers hold a chained timeout to, at least.
    static constexpr double timerResolution = 4.0;
    // The longest the page goes without giving control to the browser.
    static constexpr double frameInterval = 1000.0 / 60.0;
    // How far the deadline may fall behind the clock and still be made up.
    static constexpr double longestCatchUp = frameInterval;

    // A wait of the given length starts now.
    void beginWait(double now, double milliseconds);

    // What to do next in the wait that began: nothing (the wait is over) or
    // give control to the browser for the given time (0: only let it run
    // what is pending).
    struct Step {
        bool yield = false;
        double milliseconds = 0;
    };
    Step next(double now) const;

    // Whether work that does not wait (a polling loop) should let the
    // browser run now.
    bool frameYieldDue(double now) const { return now - lastYield_ >= frameInterval; }
    // The browser ran until `now`.
    void yielded(double now) { lastYield_ = now; }

    // Waiting on something else (a key) ended now: earlier waits owe
    // nothing any more.
    void restart(double now) { deadline_ = now; }

    double deadline() const { return deadline_; }

private:
    double deadline_ = 0;
    double lastYield_ = 0;
};

}  // namespace volmark::web
