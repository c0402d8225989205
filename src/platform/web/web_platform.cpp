#include "platform/web/web_platform.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "platform/backend/console_picture.hpp"
#include "platform/backend/display_colours.hpp"
#include "platform/backend/key_table.hpp"
#include "platform/backend/local_clock.hpp"
#include "platform/web/page_layout.hpp"

namespace volmark::web {

// One event of the page's queue, as the page writes it (page_takeEvent).
struct PageEvent {
    int32_t kind = 0;   // one of the eventKind values
    int32_t flags = 0;  // eventFlag bits
    char code[32] = {};  // KeyboardEvent.code
    char key[32] = {};   // KeyboardEvent.key
};
// The page writes the fields at these byte offsets.
static_assert(offsetof(PageEvent, flags) == 4 && offsetof(PageEvent, code) == 8 && offsetof(PageEvent, key) == 40);

namespace {

namespace eventKind {
constexpr int32_t none = 0, keyDown = 1, keyUp = 2, focusLost = 3, keepTaps = 4;
}
namespace eventFlag {
constexpr int32_t repeat = 1, numLock = 2, command = 4, controller = 8;
}

// A polling loop's idle wait lasts until an event arrives, and at most this long.
// Nothing else can end it: the page draws by itself, and no polling loop of
// the game watches the clock. Each wake-up costs the page some half a
// millisecond, so a menu left alone wakes once a second.
constexpr double longestIdleWait = 1000.0;
constexpr double longestWaitMilliseconds = BackendCore::longestWaitMicroseconds / 1000.0;

}  // namespace

}  // namespace volmark::web

// The page's side (web/volmark-page.js defines globalThis.volmarkPage).

EM_JS(void, page_attach, (const uint8_t* display, const uint32_t* colours, const uint8_t* console,
                         uint32_t consoleInk), {
    volmarkPage.attach({
        memory: function() { return HEAPU8; },
        display: display, colours: colours, console: console, consoleInk: consoleInk
    });
});

EM_JS(void, page_changed, (int graphics), { volmarkPage.changed(graphics !== 0); });

EM_JS(void, page_consoleText, (const char* utf8), { volmarkPage.consoleText(UTF8ToString(utf8)); });

EM_JS(void, page_mirrorLine, (const char* utf8, int toErrors), {
    volmarkPage.mirrorLine(UTF8ToString(utf8), toErrors !== 0);
});

// Takes the queue's first event if it is stamped at or before `upTo` (the
// game time of the read).
EM_JS(int, page_takeEvent, (volmark::web::PageEvent* into, double upTo), {
    var event = volmarkPage.takeEvent(upTo);
    if (!event) return 0;
    HEAP32[(into >> 2) + 1] = event.flags;
    stringToUTF8(event.code || "", into + 8, 32);
    stringToUTF8(event.key || "", into + 40, 32);
    HEAP32[into >> 2] = event.kind;
    return event.kind;
});

EM_JS(double, page_now, (), { return performance.now(); });

// Gives control to the browser: for `milliseconds` (a timeout), or, for 0,
// just long enough to run what is pending (a message to itself, which no
// browser holds back as it does chained timeouts).
EM_ASYNC_JS(void, page_yield, (double milliseconds), {
    await volmarkPage.yieldFor(milliseconds);
});

// Whether an input event waits in the browser, to be handed to the page at
// its next yield: true where the browser cannot tell.
EM_JS(int, page_inputPending, (), { return volmarkPage.inputPending() ? 1 : 0; });

// Waits in the browser until an input event is queued or the time is up.
EM_ASYNC_JS(void, page_waitForInput, (double milliseconds), {
    await volmarkPage.waitForInput(milliseconds);
});

namespace volmark::web {

WebPlatform::WebPlatform() {
    attachPageLayout();
    const Rgb6 ink = consoleInk();
    page_attach(displayMemory(), colours().data(), consoleImage_.data(), rgb888(ink));
    consoleChanged();
}

WebPlatform::~WebPlatform() = default;

// The backend's part of the core's work.

void WebPlatform::mirrorLine(const std::string& utf8, ConsoleStream stream) {
    page_mirrorLine(utf8.c_str(), stream == ConsoleStream::err ? 1 : 0);
}

void WebPlatform::pictureChanged() { page_changed(graphicsMode() ? 1 : 0); }

void WebPlatform::consoleChanged() {
    // The console as dots (1 for ink) for the canvas, and as lines of text.
    if (!graphicsMode()) {
        drawConsolePicture(textConsole(), std::span<uint8_t, consolePicturePixels>(consoleImage_), uint8_t{1},
                           uint8_t{0});
    }
    page_consoleText(consoleText().c_str());
    if (!graphicsMode()) {
        page_changed(0);
    }
}

// Nothing typed while the table was on may reach the typed input: the
// events still waiting, also those stamped after the game time, are taken
// with the table off, and their typing dropped with the rest.
void WebPlatform::tableOff() { takeEvents(std::numeric_limits<double>::infinity()); }

// Clock.

// The browser's clock, in the player's time zone.
double WebPlatform::secondsSinceMidnight() { return secondsSinceLocalMidnight(); }

void WebPlatform::waitMicroseconds(int64_t microseconds) {
    noteActivity();
    const double milliseconds = std::min(static_cast<double>(std::max<int64_t>(microseconds, 0)) / 1000.0,
                                         longestWaitMilliseconds);
    pacer_.beginWait(page_now(), milliseconds);
    for (;;) {
        const WaitPacer::Step step = pacer_.next(page_now());
        if (!step.yield) {
            break;
        }
        // A yield for the keys alone is left out when no key event waits:
        // each costs the page a task of its own.
        if (step.forKeys && page_inputPending() == 0) {
            pacer_.keysTaken(page_now());
            continue;
        }
        yieldToPage(step.milliseconds);
        pump();
    }
    pump();
    pacer_.endWait(page_now());
}

void WebPlatform::waitForKeyPress(double seconds) {
    noteActivity();
    // Presses that happened before the wait do not end it; from here on the
    // game time is the clock.
    pump();
    pacer_.restart();
    beginKeyWait();
    const bool endless = seconds < 0;  // waitWithoutLimit or any other negative time
    const double deadline = page_now() + std::min(endless ? 0.0 : seconds * 1000.0, longestWaitMilliseconds);
    while (!pressSeen()) {
        const double now = page_now();
        if (!endless && now >= deadline) {
            break;
        }
        page_waitForInput(endless ? longestIdleWait : std::min(longestIdleWait, deadline - now));
        pacer_.yielded(page_now());
        pump();
    }
    pacer_.restart();
}

// Events.

bool WebPlatform::pump() { return takeEvents(pacer_.gameTime(page_now())); }

bool WebPlatform::takeEvents(double upTo) {
    bool found = false;
    PageEvent event;
    while (page_takeEvent(&event, upTo) != eventKind::none) {
        switch (event.kind) {
            case eventKind::keyDown:
            case eventKind::keyUp:
                handleKey(event.kind == eventKind::keyDown, event);
                found = true;
                break;
            case eventKind::focusLost:
                releaseHeldKeys();
                break;
            case eventKind::keepTaps:  // the page's choice, at the start and when it changes
                setKeepTaps((event.flags & 1) != 0);
                break;
            default:
                break;
        }
    }
    return found;
}

void WebPlatform::handleKey(bool press, const PageEvent& event) {
    const bool repeat = (event.flags & eventFlag::repeat) != 0;
    const KeyRow* row = keyForCode(event.code);
    if (row != nullptr && capturing() && press && !repeat) {
        locks_.notePress(*row);
    }
    keyEvent(row, press, repeat);
    // Controllers' buttons type nothing: the typed answers come from the
    // keyboard alone.
    if (row == nullptr || capturing() || !press || (event.flags & eventFlag::controller) != 0) {
        return;
    }
    const KeyPress typed{row, event.key, (event.flags & eventFlag::numLock) != 0,
                         (event.flags & eventFlag::command) != 0};
    for (std::string& key : typedKeys(typed, locks_)) {
        queueTyped(std::move(key));
    }
}

// Giving control to the browser.

bool WebPlatform::idleWait() {
    page_waitForInput(longestIdleWait);
    const double now = page_now();
    pacer_.yielded(now);
    pacer_.restart();
    // What woke the wait is taken at once, and the polls that follow look
    // again without waiting: a press and its release a moment later must not
    // both pass while the loop waits in another poll.
    return pump();
}

void WebPlatform::busyPoll() {
    // Busy work that neither waits nor idles still lets the page draw and
    // hear the keys once a frame.
    if (pacer_.frameYieldDue(page_now())) {
        yieldToPage(0);
        pump();
    }
}

void WebPlatform::yieldToPage(double milliseconds) {
    page_yield(milliseconds);
    pacer_.yielded(page_now());
}

}  // namespace volmark::web
