#include "platform/web/wait_pacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace volmark::web {
namespace {

// A browser as the pacer sees it: a timeout of t milliseconds ends after at
// least the timer resolution, and then late by the next of `lateness` (in
// turn); letting the browser run what is pending costs `pending`.
//
// Key events are stamped when they happen and reach the browser `transit`
// later; the page's queue gets them only while the browser runs, and the
// game takes from it, in order, those stamped at or before the game time of
// each read, as the backend's pump does. A browser that `tellsInput` says
// whether any is waiting for the page, and the backend then skips the
// yields that are there for the keys alone when none is.
struct Browser {
    std::vector<double> lateness{1.0};
    double pending = 0.05;
    double transit = 0.0;
    bool tellsInput = false;
    double now = 1000.0;
    int yields = 0;
    int timeouts = 0;
    double longestGap = 0;  // between two yields
    double lastYield = 1000.0;
    std::size_t wakes = 0;
    std::vector<double> stamps;  // the key events' times, in order
    std::size_t queued = 0;      // how many of them reached the page's queue
    std::size_t taken = 0;       // how many of them the game took

    double late() { return lateness[wakes++ % lateness.size()]; }
    double highestLate() const { return *std::max_element(lateness.begin(), lateness.end()); }

    std::size_t arrivedBy(double time) const {
        std::size_t count = 0;
        while (count < stamps.size() && stamps[count] + transit <= time) ++count;
        return count;
    }
    std::size_t stampedBy(double time) const {
        std::size_t count = 0;
        while (count < stamps.size() && stamps[count] <= time) ++count;
        return count;
    }
    bool inputWaiting() const { return arrivedBy(now) > queued; }

    // The backend's pump: the queued events up to the game time.
    void pump(const WaitPacer& pacer) {
        const double upTo = pacer.gameTime(now);
        while (taken < queued && stamps[taken] <= upTo) ++taken;
    }

    void wait(WaitPacer& pacer, double milliseconds) {
        pacer.beginWait(now, milliseconds);
        for (;;) {
            const WaitPacer::Step step = pacer.next(now);
            if (!step.yield) break;
            if (step.forKeys && tellsInput && !inputWaiting()) {
                pacer.keysTaken(now);
                continue;
            }
            if (step.milliseconds > 0) ++timeouts;
            now += step.milliseconds > 0 ? std::max(step.milliseconds, WaitPacer::timerResolution) + late() : pending;
            ++yields;
            longestGap = std::max(longestGap, now - lastYield);
            lastYield = now;
            queued = arrivedBy(now);
            pacer.yielded(now);
            pump(pacer);
        }
        pump(pacer);
        pacer.endWait(now);
    }
};

// Timeouts that come on time, a millisecond late, and 0 to 3 ms late in turn.
const std::vector<std::vector<double>> latenesses{{0.0}, {1.0}, {3.0}, {0.0, 2.0, 1.0, 3.0, 0.5}};

// A flight: thousands of 2 ms waits with a little work between them takes
// what the waits ask for plus the work, as on the desktop, although no
// timeout is shorter than 4 ms and each wakes late; it ends behind by no
// more than a sleep's lag, and it wakes the page about once a frame.
TEST(WebWaitPacer, ShortWaitsKeepTheirTotalOverAFlight) {
    for (bool tellsInput : {false, true}) {
        for (const std::vector<double>& lateness : latenesses) {
            SCOPED_TRACE(testing::Message() << "late " << lateness[0] << " of " << lateness.size()
                                            << (tellsInput ? ", tells input" : ""));
            WaitPacer pacer;
            Browser browser;
            browser.lateness = lateness;
            browser.tellsInput = tellsInput;
            const double start = browser.now;
            constexpr int steps = 2000;
            constexpr double work = 0.05;
            for (int i = 0; i < steps; ++i) {
                browser.wait(pacer, 2.0);
                browser.now += work;
            }
            const double spent = browser.now - start;
            const double expected = steps * (2.0 + work);
            EXPECT_GE(spent, expected + WaitPacer::inputDelay);
            EXPECT_LE(spent, expected + WaitPacer::sleepLag + browser.highestLate() + work);
            EXPECT_LE(browser.timeouts, spent / (WaitPacer::sleepLag - WaitPacer::inputDelay) + 1);
            EXPECT_LE(browser.longestGap, WaitPacer::frameInterval + WaitPacer::timerResolution + 3.0 + 2.1);
            // Nothing but the sleeps and a yield a frame: the waits after a
            // sleep end before the clock, whose events the sleep heard.
            EXPECT_LE(browser.yields - browser.timeouts, spent / WaitPacer::frameInterval + 1);
        }
    }
}

TEST(WebWaitPacer, LongWaitsGiveControlAwayOnceAndKeepTheirLength) {
    WaitPacer pacer;
    Browser browser;
    browser.lateness = {0.5};
    const double start = browser.now;
    browser.wait(pacer, 500.0);
    EXPECT_EQ(browser.yields, 1);
    // The game time falls behind the clock by the sleep's lag once...
    EXPECT_NEAR(browser.now - start, 500.0 + WaitPacer::sleepLag + 0.5, 1e-9);
    EXPECT_NEAR(browser.now - pacer.gameTime(browser.now), WaitPacer::sleepLag + 0.5, 1e-9);
    // ... and the next wait lasts what it asks.
    const double second = browser.now;
    browser.wait(pacer, 100.0);
    EXPECT_EQ(browser.yields, 2);
    EXPECT_NEAR(browser.now - second, 100.0, 1e-9);
}

// A wait that overran by far (a page in the background wakes once a second)
// takes off the next waits at most a frame's worth beyond the sleep's lag;
// a key wait between them clears the debt altogether.
TEST(WebWaitPacer, AnOverrunIsMadeUpByAFrameAtMost) {
    WaitPacer pacer;
    Browser browser;
    browser.lateness = {900.0};
    browser.wait(pacer, 10.0);
    browser.lateness = {0.0};
    double before = browser.now;
    browser.wait(pacer, 50.0);
    EXPECT_NEAR(browser.now - before, 50.0 - WaitPacer::longestCatchUp + WaitPacer::sleepLag, 1e-9);

    browser.lateness = {900.0};
    browser.wait(pacer, 10.0);
    browser.lateness = {0.0};
    pacer.restart();
    EXPECT_EQ(pacer.gameTime(browser.now), browser.now);
    before = browser.now;
    browser.wait(pacer, 50.0);
    EXPECT_NEAR(browser.now - before, 50.0 + WaitPacer::sleepLag, 1e-9);
}

// The power bar's steps: a 4 ms wait and some work (a little, or as much
// as a slow machine's), each followed by a look at SPACE, with key events
// every 2.9 ms that reach the browser 0 or 1.5 ms after their stamps. Every
// read takes exactly the events stamped at or before its game time: none is
// left for a later step, none taken early. The game time stays between
// inputDelay and a sleep's lag (and a late timeout) behind the clock.
TEST(WebWaitPacer, EveryKeyReadTakesTheEventsStampedUpToItsTime) {
    for (bool tellsInput : {false, true}) {
        for (double transit : {0.0, 1.5}) {
            for (const std::vector<double>& lateness : latenesses) {
              for (double work : {0.1, 1.9}) {
                SCOPED_TRACE(testing::Message() << "late " << lateness[0] << " of " << lateness.size() << ", transit "
                                                << transit << ", work " << work << (tellsInput ? ", tells input" : ""));
                WaitPacer pacer;
                Browser browser;
                browser.lateness = lateness;
                browser.tellsInput = tellsInput;
                browser.transit = transit;
                for (int i = 0; i < 500; ++i) browser.stamps.push_back(browser.now + 0.37 + i * 2.9);
                for (int step = 0; step < 300; ++step) {
                    browser.wait(pacer, 4.1);
                    browser.pump(pacer);  // the key read after the wait
                    const double gameTime = pacer.gameTime(browser.now);
                    ASSERT_EQ(browser.taken, browser.stampedBy(gameTime)) << "step " << step << " at " << gameTime;
                    const double behind = browser.now - gameTime;
                    ASSERT_GE(behind, WaitPacer::inputDelay) << "step " << step;
                    ASSERT_LE(behind, WaitPacer::sleepLag + browser.highestLate() + 1e-9) << "step " << step;
                    browser.now += work;
                }
              }
            }
        }
    }
}

// The power bar as the game grows it: SPACE held, then one step after
// another (a look at SPACE, a column more, the work of drawing, pause(4)),
// until the look finds SPACE up. Shot k releases SPACE base + k steps and
// (k + 0.5) / N of a step after the first look, so that the N releases fall
// at N places across one step: they give N consecutive powers, every one of
// them, as on the desktop. Flights between the shots move the steps against
// the page's timeouts.
TEST(WebWaitPacer, ReleasesAcrossOnePowerStepGiveConsecutivePowers) {
    constexpr int offsets = 8;
    constexpr int base = 20;
    constexpr double work = 0.08;
    constexpr double step = 4.1 + work;
    for (bool tellsInput : {false, true}) {
        for (const std::vector<double>& lateness : latenesses) {
            SCOPED_TRACE(testing::Message() << "late " << lateness[0] << " of " << lateness.size()
                                            << (tellsInput ? ", tells input" : ""));
            WaitPacer pacer;
            Browser browser;
            browser.lateness = lateness;
            browser.tellsInput = tellsInput;
            browser.transit = 1.0;
            std::vector<int> powers;
            for (int k = 0; k < offsets; ++k) {
                for (int i = 0; i < 97 + 13 * k; ++i) {
                    browser.wait(pacer, 2.0);
                    browser.now += 0.03;
                }
                const double firstLook = pacer.gameTime(browser.now);
                browser.stamps.push_back(firstLook + (base + k + (k + 0.5) / offsets) * step);
                int power = 0;
                for (;;) {
                    browser.pump(pacer);
                    if (browser.taken == browser.stamps.size() || power > 319) break;
                    ++power;
                    browser.now += work;
                    browser.wait(pacer, 4.1);
                }
                powers.push_back(power);
            }
            for (int k = 0; k < offsets; ++k) EXPECT_EQ(powers[k], base + k + 1) << "release " << k;
        }
    }
}

TEST(WebWaitPacer, WorkWithoutWaitsYieldsOnceAFrame) {
    WaitPacer pacer;
    pacer.yielded(0.0);
    EXPECT_FALSE(pacer.frameYieldDue(WaitPacer::frameInterval - 0.1));
    EXPECT_TRUE(pacer.frameYieldDue(WaitPacer::frameInterval));
    // A wait that needs no sleep, whose keys the browser has told are all
    // there, still lets the browser run when a frame has passed.
    Browser browser;
    browser.wait(pacer, 1.0);
    browser.now += WaitPacer::frameInterval + 1.0;
    pacer.beginWait(browser.now, 1.0);
    pacer.keysTaken(browser.now);
    const WaitPacer::Step step = pacer.next(browser.now);
    EXPECT_TRUE(step.yield);
    EXPECT_EQ(step.milliseconds, 0.0);
    // That yield is the frame's, which no key check stands in for.
    EXPECT_FALSE(step.forKeys);
}

}  // namespace
}  // namespace volmark::web
