#include "platform/web/wait_pacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace volmark::web {
namespace {

// A browser as the pacer sees it: a timeout of t milliseconds ends after
// at least the timer resolution and `late` milliseconds more; letting the
// browser run what is pending costs `pending`.
// Key events reach the page's queue only while the browser runs: those that
// come while the game works wait for its next yield. A browser that
// `tellsInput` says whether any is waiting so, and the backend then skips
// the yields that are there for the keys alone when none is.
struct Browser {
    double late = 1.0;
    double pending = 0.05;
    bool tellsInput = false;
    double now = 1000.0;
    int yields = 0;
    int timeouts = 0;
    double longestGap = 0;  // between two yields
    double lastYield = 1000.0;
    std::vector<double> keyEvents;  // when each key event comes, in order
    std::size_t queued = 0;         // how many of them the page has taken

    bool inputWaiting() const { return queued < keyEvents.size() && keyEvents[queued] <= now; }

    void wait(WaitPacer& pacer, double milliseconds) {
        pacer.beginWait(now, milliseconds);
        for (;;) {
            const WaitPacer::Step step = pacer.next(now);
            if (!step.yield) break;
            if (step.forKeys && tellsInput && !inputWaiting()) {
                pacer.keysTaken();
                continue;
            }
            if (step.milliseconds > 0) ++timeouts;
            now += step.milliseconds > 0 ? std::max(step.milliseconds, WaitPacer::timerResolution) + late : pending;
            ++yields;
            longestGap = std::max(longestGap, now - lastYield);
            lastYield = now;
            while (queued < keyEvents.size() && keyEvents[queued] <= now) ++queued;
            pacer.yielded(now);
        }
        pacer.endWait(now);
    }
};

// A flight: thousands of 2 ms waits with a little work between them takes
// what the waits ask for plus the work, as on the desktop, although no
// timeout is shorter than 4 ms and each wakes late.
TEST(WebWaitPacer, ShortWaitsKeepTheirTotalOverAFlight) {
    for (bool tellsInput : {false, true}) {
        for (double late : {0.0, 1.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << "late " << late << (tellsInput ? ", tells input" : ""));
            WaitPacer pacer;
            Browser browser;
            browser.late = late;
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
            EXPECT_NEAR(spent, expected, 0.01 * expected);
            // Far fewer timeouts than waits: sleeping in every wait would
            // have taken at least twice as long. The game sleeps once its
            // clock is the run-ahead in front, and no more often.
            EXPECT_LT(browser.timeouts, steps / 2);
            EXPECT_LE(browser.timeouts, spent / WaitPacer::runAhead + 1);
            EXPECT_LE(browser.longestGap, WaitPacer::frameInterval + WaitPacer::timerResolution + late + 2.1);
            if (tellsInput) {
                // With no key event, nothing but the sleeps and a yield a frame.
                EXPECT_LE(browser.yields - browser.timeouts, spent / WaitPacer::frameInterval + 1);
            } else {
                EXPECT_GE(browser.yields, steps);
            }
        }
    }
}

TEST(WebWaitPacer, LongWaitsGiveControlAwayOnceAndEndOnTime) {
    WaitPacer pacer;
    Browser browser;
    browser.late = 0.5;
    const double start = browser.now;
    browser.wait(pacer, 500.0);
    EXPECT_EQ(browser.yields, 1);
    EXPECT_NEAR(browser.now - start, 500.5, 1e-9);
    // The half millisecond it overran comes off the next wait.
    const double second = browser.now;
    browser.wait(pacer, 100.0);
    EXPECT_NEAR(browser.now - second, 100.0, 1e-9);
}

// A wait that overran by far (a page in the background wakes once a second)
// takes off the next waits at most a frame's worth; a key wait between
// them clears the debt altogether.
TEST(WebWaitPacer, AnOverrunIsMadeUpByAFrameAtMost) {
    WaitPacer pacer;
    Browser browser;
    browser.late = 900.0;
    browser.wait(pacer, 10.0);
    browser.late = 0.0;
    double before = browser.now;
    browser.wait(pacer, 50.0);
    EXPECT_NEAR(browser.now - before, 50.0 - WaitPacer::longestCatchUp, 1e-9);

    browser.late = 900.0;
    browser.wait(pacer, 10.0);
    browser.late = 0.0;
    pacer.restart();
    before = browser.now;
    browser.wait(pacer, 50.0);
    EXPECT_NEAR(browser.now - before, 50.0, 1e-9);
}

// The power bar: steps of a 4 ms wait and a little work, each followed by a
// look at SPACE. A step whose deadline lies within the timer's 4 ms must
// still let the browser hand over the key events that came meanwhile, or a
// release is seen a step late on every other step and only every other
// power can be had.
TEST(WebWaitPacer, EveryKeyReadTakesTheEventsThatCameBeforeIt) {
    for (bool tellsInput : {false, true}) {
        for (double late : {0.0, 1.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << "late " << late << (tellsInput ? ", tells input" : ""));
            WaitPacer pacer;
            Browser browser;
            browser.late = late;
            browser.tellsInput = tellsInput;
            for (int i = 0; i < 400; ++i) browser.keyEvents.push_back(browser.now + 0.37 + i * 2.9);
            constexpr double work = 0.1;
            for (int step = 0; step < 300; ++step) {
                browser.wait(pacer, 4.0);
                // The key read at the end of the wait.
                std::size_t before = 0;
                while (before < browser.keyEvents.size() && browser.keyEvents[before] <= browser.now) ++before;
                ASSERT_EQ(browser.queued, before) << "step " << step << " at " << browser.now;
                browser.now += work;
            }
        }
    }
}

TEST(WebWaitPacer, WorkWithoutWaitsYieldsOnceAFrame) {
    WaitPacer pacer;
    pacer.yielded(0.0);
    EXPECT_FALSE(pacer.frameYieldDue(WaitPacer::frameInterval - 0.1));
    EXPECT_TRUE(pacer.frameYieldDue(WaitPacer::frameInterval));
    // A wait that is over at once still lets the browser run when a frame
    // has passed.
    pacer.beginWait(100.0, 1.0);
    const WaitPacer::Step step = pacer.next(100.0);
    EXPECT_TRUE(step.yield);
    EXPECT_EQ(step.milliseconds, 0.0);
    // That yield is the frame's, which no key check stands in for.
    EXPECT_FALSE(step.forKeys);
    pacer.keysTaken();
    EXPECT_TRUE(pacer.next(100.0).yield);
}

}  // namespace
}  // namespace volmark::web
