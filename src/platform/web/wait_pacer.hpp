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
// wait lasts that much longer; one that a late timeout made overrun makes
// the next one shorter, by up to a frame's worth. Over any stretch longer
// than a frame, the time spent is what the waits asked for, and the work
// between them counts on top as it does on the desktop.
//
// Every wait gives control to the browser at least once, so the keys read
// after it take every key event that came before it, as the desktop's do;
// where the browser tells whether an input event waits (Chromium's
// isInputPending), a wait that would yield for that alone does not when
// none does, which spares a flight some hundred wakes a second. At least
// once a frame the game yields anyway, so keys arrive and pictures are
// shown during any work. The steps between two sleeps read the keys at
// nearly one instant, so the game runs no further ahead of its clock than
// the timer makes it: half a frame would wake the page half as often, but
// leave fewer lengths of the power bar (steps of 4 ms) to be had, 12 in 25
// where this pace leaves 15.
//
// Times are in milliseconds of the browser's monotonic clock.

namespace volmark::web {

class WaitPacer {
public:
    // What browsers hold a chained timeout to, at least.
    static constexpr double timerResolution = 4.0;
    // A wait sleeps only when its deadline lies further ahead than this;
    // the game runs up to this far in front of its clock.
    static constexpr double runAhead = timerResolution;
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
    // before it ends; that yield alone (forKeys) is there only so that the
    // keys read after the wait take the events that came before it, and a
    // backend that knows no input event waits in the browser skips it and
    // says so (keysTaken).
    struct Step {
        bool yield = false;
        double milliseconds = 0;
        bool forKeys = false;
    };
    Step next(double now) const;
    // No input event waits in the browser: the wait's keys are as good as
    // taken, without giving control away.
    void keysTaken() { yieldedInWait_ = true; }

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
