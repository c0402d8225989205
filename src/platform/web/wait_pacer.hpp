#pragma once
// The pace of the game's waits in a browser page. The game runs on the
// page's one thread and must give control back to the browser for keys to
// arrive and pictures to be shown; but a browser holds chained timeouts to
// some 4 ms, so sleeping in every short wait (a flight waits about 2 ms a
// step) would slow the game down to half its speed or less.
//
// So the waits run against a deadline, and what one wait leaves over
// carries into the next: a wait whose deadline lies more than the timer
// resolution ahead gives control to the browser until the deadline; one
// whose deadline is nearer only lets the browser run what is pending (a
// message to itself, which no browser holds back) and returns, and the next
// wait lasts that much longer; one that a late timeout made overrun makes the next one shorter,
// by up to a frame's worth. Over any stretch longer than a frame, the time
// spent is what the waits asked for, and the work between them counts on
// top as it does on the desktop. Every wait gives control to the browser at
// least once, so the keys read after it take every key event that came
// before it, as the desktop's do; and at least once a frame the game yields
// anyway, so keys arrive and pictures are shown during any work.
//
// Times are in milliseconds of the browser's monotonic clock.

namespace volmark::web {

class WaitPacer {
public:
    // What browsers hold a chained timeout to, at least.
    static constexpr double timerResolution = 4.0;
    // The longest the page goes without giving control to the browser.
    static constexpr double frameInterval = 1000.0 / 60.0;
    // The most an overrun wait takes off the next one.
    static constexpr double longestCatchUp = frameInterval;

    // A wait of the given length starts now.
    void beginWait(double now, double milliseconds);
    // The wait ends now: how far its deadline lies ahead (or, negative,
    // behind) carries into the next wait.
    void endWait(double now) { carry_ = deadline_ - now; }

    // What to do next in the wait that began: nothing (the wait is over) or
    // give control to the browser for the given time (0: only let it run
    // what is pending). A wait that has not yet given control away does so
    // before it ends.
    struct Step {
        bool yield = false;
        double milliseconds = 0;
    };
    Step next(double now) const;

    // Whether work that does not wait (a polling loop) should let the
    // browser run now.
    bool frameYieldDue(double now) const { return now - lastYield_ >= frameInterval; }
    // The browser ran until `now`.
    void yielded(double now) {
        lastYield_ = now;
        yieldedInWait_ = true;
    }

    // Waiting on something else (a key) ended: earlier waits owe nothing
    // any more, and are owed nothing.
    void restart() { carry_ = 0; }


private:
    double deadline_ = 0;
    double carry_ = 0;
    double lastYield_ = 0;
    bool yieldedInWait_ = false;
};

}  // namespace volmark::web
