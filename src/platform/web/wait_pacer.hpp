#pragma once
// The pace of the game's waits in a browser page. The game runs on the
// page's one thread and must give control back to the browser for keys to
// arrive and pictures to be shown; but a browser holds chained timeouts to
// some 4 ms and wakes them late, so sleeping in every short wait (a flight
// waits about 2 ms a step, the power bar 4.1 ms) would slow the game down
// to half its speed or less, and wake the page hundreds of times a second.
//
// So the game keeps a clock of its own, its game time: the deadlines of its
// waits, one after the other (what one wait overran comes off the next, by
// up to a frame's worth beyond the planned lag), plus the work between them,
// which counts on top as it does on the desktop. Over any stretch longer
// than a frame the time spent is what the waits asked for.
//
// The game time runs a little BEHIND the page's clock, never ahead: at
// least inputDelay, so that every key event stamped up to the game time has
// reached the page's queue, and after a sleep a frame and the millisecond
// or two that the timeout comes late. A wait whose deadline would come
// nearer the clock than inputDelay sleeps until the clock is sleepLag past
// it; the waits after it, whose deadlines the clock has passed already, end
// without sleeping, until one comes near the clock again. That wakes the
// page about once a frame (some 60 times a second in a flight) whatever the
// waits' lengths, and the pictures come up to a frame later. With wakes as
// far apart as frames, nearly every frame shows one wake's worth of the
// game's steps; at 14 ms apart every third frame showed two.
//
// Every key event carries its time on the browser's clock (its timeStamp),
// and a key read at game time g takes exactly the queued events stamped at
// or before g, leaving later ones for later reads: each power-bar step sees
// the SPACE release that came before its own time and no other, although
// several steps run at one instant of the page's clock, as on the desktop.
// For that a wait ends only once the page has heard every event up to its
// deadline: it gave control to the browser after the deadline's clock time
// plus inputDelay, or the browser said no input event waits (Chromium's
// isInputPending), which spares the page a yield of its own. At least once
// a frame the game yields anyway, so keys arrive and pictures are shown
// during any work.
//
// Times are in milliseconds of the browser's monotonic clock.

namespace volmark::web {

class WaitPacer {
public:
    // What browsers hold a chained timeout to, at least.
    static constexpr double timerResolution = 4.0;
    // The longest the page goes without giving control to the browser.
    static constexpr double frameInterval = 1000.0 / 60.0;
    // How long a key event may take from its stamp to the page's queue; the
    // game time stays at least this far behind the clock at every key read.
    static constexpr double inputDelay = 2.0;
    // How far behind the clock the game time is when a sleep ends in time.
    static constexpr double sleepLag = frameInterval;
    // The most the game time falls behind its waits' deadlines before the
    // rest is dropped: a page in the background wakes once a second, and the
    // game then hurries through no more than a frame's worth of its steps.
    static constexpr double longestCatchUp = sleepLag + frameInterval;

    // A wait of the given length starts now.
    void beginWait(double now, double milliseconds);
    // The wait ends now; its deadline is the game time from now on.
    void endWait(double now);

    // What to do next in the wait that began: nothing (the wait is over) or
    // give control to the browser for the given time (0: only let it run
    // what is pending). A yield or sleep marked forKeys is there only so
    // that the page hears the key events up to the wait's deadline; a
    // backend that knows no input event waits in the browser skips it and
    // says so (keysTaken).
    struct Step {
        bool yield = false;
        double milliseconds = 0;
        bool forKeys = false;
    };
    Step next(double now) const;
    // No input event waits in the browser now: the page has heard all of
    // them, as if it had yielded.
    void keysTaken(double now) { heardUntil_ = now - inputDelay; }

    // The game time: during a wait its deadline, for key events taken then
    // are read when it ends.
    double gameTime(double now) const { return inWait_ ? deadline_ : now + carry_; }

    // Whether work that does not wait (a polling loop) should let the
    // browser run now.
    bool frameYieldDue(double now) const { return now - lastYield_ >= frameInterval; }
    // The browser ran until `now`.
    void yielded(double now) {
        lastYield_ = now;
        heardUntil_ = now - inputDelay;
    }

    // Waiting on something else (a key) ended: the game time is the clock
    // again, and earlier waits owe nothing any more, and are owed nothing.
    void restart() { carry_ = 0; }

private:
    double deadline_ = 0;
    double carry_ = 0;  // game time less the clock, 0 or below
    double lastYield_ = 0;
    double heardUntil_ = 0;  // the page's queue holds every event stamped up to this
    bool inWait_ = false;
};

}  // namespace volmark::web
