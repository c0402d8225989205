#include "platform/web/web_platform.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/backend/console_picture.hpp"
#include "platform/backend/default_colours.hpp"
#include "platform/backend/display_colours.hpp"
#include "platform/backend/local_clock.hpp"
#include "platform/backend/pc_charset.hpp"
#include "platform/set1.hpp"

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
constexpr int32_t none = 0, keyDown = 1, keyUp = 2, focusLost = 3;
}
namespace eventFlag {
constexpr int32_t repeat = 1, numLock = 2, command = 4, controller = 8;
}

// Polling loops that find nothing this many times in a row, with no wait
// and no page shown in between, wait in the browser from then on.
constexpr int idlePollLimit = 64;
// Such an idle wait lasts until an event arrives, and at most this long.
// Nothing else can end it: the page draws by itself, and no polling loop of
// the game watches the clock. Each wake-up costs the page some half a
// millisecond, so a menu left alone wakes once a second.
constexpr double longestIdleWait = 1000.0;
// A year: longer than any wait the game asks for.
constexpr double longestWaitMilliseconds = 365.0 * 24 * 3600 * 1000;
// The BIOS keeps fifteen typed keys; so does this queue, dropping the rest.
constexpr std::size_t typedQueueLimit = 15;
// The colour of text written over the picture: bright white by default.
constexpr uint8_t pictureTextColour = 15;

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

EM_JS(int, page_takeEvent, (volmark::web::PageEvent* into), {
    var event = volmarkPage.takeEvent();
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

// Waits in the browser until an input event is queued or the time is up.
EM_ASYNC_JS(void, page_waitForInput, (double milliseconds), {
    await volmarkPage.waitForInput(milliseconds);
});

namespace volmark::web {

WebPlatform::WebPlatform() : colours_(defaultRgb888Colours()) {
    const Rgb6 ink = consoleInk();
    page_attach(display_.data(), colours_.data(), consoleImage_.data(), rgb888(ink));
    consoleChanged();
}

WebPlatform::~WebPlatform() = default;

// Display.

void WebPlatform::setGraphicsMode() {
    graphics_ = true;
    display_.fill(0);
    colours_ = defaultRgb888Colours();
    pictureRow_ = 0;
    console_.clear();
    consoleChanged();
    changed();
}

void WebPlatform::setTextMode() {
    graphics_ = false;
    console_.clear();
    consoleChanged();
}

void WebPlatform::showPage(PictureView pixels) {
    std::memcpy(display_.data(), pixels.data(), display_.size());
    idlePolls_ = 0;
    changed();
}

void WebPlatform::setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    colours_[index] = rgb888(red, green, blue);
    changed();
}

void WebPlatform::clearTextConsole() {
    console_.clear();
    pictureRow_ = 0;
    consoleChanged();
}

void WebPlatform::printLine(std::string_view bytes, ConsoleStream stream) {
    const std::string text = utf8FromPcBytes(bytes);
    page_mirrorLine(text.c_str(), stream == ConsoleStream::err ? 1 : 0);
    // The grid keeps the lines in both modes, so the page can show them as
    // text; in graphics mode they are also drawn over the picture, as the
    // BIOS writes text in the 256-colour mode: 8x8 cells, 40 to a row.
    console_.printLine(bytes);
    if (graphics_) {
        auto write = [this](int row, std::string_view chunk) {
            drawPictureTextRow(display_, row, chunk, pictureTextColour);
        };
        auto scroll = [this] { scrollPictureText(display_); };
        printWrapped(bytes, pictureTextColumns, consoleRows, pictureRow_, write, scroll);
        changed();
    }
    consoleChanged();
}

void WebPlatform::changed() { page_changed(graphics_ ? 1 : 0); }

void WebPlatform::consoleChanged() {
    // The console as dots (1 for ink) for the canvas, and as lines of text,
    // trailing blanks and blank lines at the end left out.
    if (!graphics_) {
        drawConsolePicture(console_, std::span<uint8_t, consolePicturePixels>(consoleImage_), uint8_t{1}, uint8_t{0});
    }
    std::string lines;
    std::string pending;
    for (int row = 0; row < consoleRows; ++row) {
        std::string cells;
        for (int column = 0; column < consoleColumns; ++column) {
            cells += static_cast<char>(console_.cell(row, column));
        }
        cells.erase(cells.find_last_not_of(' ') + 1);
        pending += utf8FromPcBytes(cells) + "\n";
        if (!cells.empty()) {
            lines += pending;
            pending.clear();
        }
    }
    page_consoleText(lines.c_str());
    if (!graphics_) {
        changed();
    }
}

// Keyboard.

void WebPlatform::captureKeys(KeySink sink) {
    held_.reset();
    sink_ = std::move(sink);
}

void WebPlatform::releaseKeys() {
    sink_ = nullptr;
    held_.reset();
    // Nothing typed while the table was on may reach the typed input.
    pump();
    typed_.clear();
}

void WebPlatform::pollEvents() { noteIdle(pump()); }

std::string WebPlatform::readTypedKey() {
    const bool found = pump();
    if (sink_ || typed_.empty()) {
        noteIdle(found);
        return {};
    }
    std::string key = std::move(typed_.front());
    typed_.pop_front();
    idlePolls_ = 0;
    return key;
}

// Clock.

// The browser's clock, in the player's time zone.
double WebPlatform::secondsSinceMidnight() { return secondsSinceLocalMidnight(); }

void WebPlatform::waitMicroseconds(int64_t microseconds) {
    idlePolls_ = 0;
    const double milliseconds = std::min(static_cast<double>(std::max<int64_t>(microseconds, 0)) / 1000.0,
                                         longestWaitMilliseconds);
    pacer_.beginWait(page_now(), milliseconds);
    for (;;) {
        const WaitPacer::Step step = pacer_.next(page_now());
        if (!step.yield) {
            break;
        }
        yieldToPage(step.milliseconds);
        pump();
    }
    pump();
    pacer_.endWait(page_now());
}

void WebPlatform::waitForKeyPress(double seconds) {
    idlePolls_ = 0;
    // Presses that happened before the wait do not end it.
    pump();
    pressSeen_ = false;
    const bool endless = seconds < 0;  // waitWithoutLimit or any other negative time
    const double deadline = page_now() + std::min(endless ? 0.0 : seconds * 1000.0, longestWaitMilliseconds);
    while (!pressSeen_) {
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

bool WebPlatform::pump() {
    bool found = false;
    PageEvent event;
    while (page_takeEvent(&event) != eventKind::none) {
        switch (event.kind) {
            case eventKind::keyDown:
            case eventKind::keyUp:
                handleKey(event.kind == eventKind::keyDown, event);
                found = true;
                break;
            case eventKind::focusLost:
                releaseHeldKeys();
                break;
            default:
                break;
        }
    }
    return found;
}

void WebPlatform::handleKey(bool press, const PageEvent& event) {
    const bool repeat = (event.flags & eventFlag::repeat) != 0;
    if (std::string_view(event.code) == "Pause") {
        // No code of its own: a sequence at once when it goes down.
        if (press && !repeat) {
            pressSeen_ = true;
            if (sink_) {
                deliverPause();
            }
        }
        return;
    }
    const std::optional<KeyCode> key = keyCodeFor(event.code);
    if (!key) {
        return;
    }
    if (press && !repeat) {
        pressSeen_ = true;
    }
    if (sink_) {
        if (press && !repeat) {
            locks_.notePress(*key);
        }
        // Auto-repeat comes as further presses: the table just writes 1 again.
        deliver(*key, press ? KeyMotion::press : KeyMotion::release);
        return;
    }
    // Controllers' buttons type nothing: the typed answers come from the
    // keyboard alone.
    if (press && (event.flags & eventFlag::controller) == 0) {
        KeyPress typed{*key, event.key, (event.flags & eventFlag::numLock) != 0,
                       (event.flags & eventFlag::command) != 0};
        if (std::string bytes = typedBytes(typed, locks_); !bytes.empty()) {
            queueTyped(std::move(bytes));
        }
    }
}

void WebPlatform::deliver(const KeyCode& key, KeyMotion motion) {
    const bool press = motion == KeyMotion::press;
    held_.set(static_cast<std::size_t>(slotOf(key)), press);
    if (key.prefixed) {
        sink_(set1::prefix);
    }
    sink_(press ? key.code : set1::released(key.code));
}

void WebPlatform::deliverPause() {
    const bool ctrlDown = held_.test(slotOf({false, set1::leftCtrl})) || held_.test(slotOf({true, set1::leftCtrl}));
    for (uint8_t byte : set1::pauseKeyBytes(ctrlDown)) {
        sink_(byte);
    }
}

void WebPlatform::releaseHeldKeys() {
    if (!sink_) {
        return;
    }
    // A key held while the page loses the keyboard would otherwise stay
    // down in the table for good: the page never hears its release.
    for (int slot = 0; slot < keySlots; ++slot) {
        if (held_.test(static_cast<std::size_t>(slot))) {
            deliver(KeyCode{slot >= 128, static_cast<uint8_t>(slot % 128)}, KeyMotion::release);
        }
    }
}

void WebPlatform::queueTyped(std::string key) {
    if (typed_.size() < typedQueueLimit) {
        typed_.push_back(std::move(key));
    }
}

// Giving control to the browser.

void WebPlatform::noteIdle(bool foundSomething) {
    if (foundSomething) {
        idlePolls_ = 0;
    } else if (idlePolls_ < idlePollLimit) {
        ++idlePolls_;
    } else {
        page_waitForInput(longestIdleWait);
        const double now = page_now();
        pacer_.yielded(now);
        pacer_.restart();
        // What woke the wait is taken at once, and the polls that follow
        // look again without waiting: a press and its release a moment
        // later must not both pass while the loop waits in another poll.
        if (pump()) {
            idlePolls_ = 0;
        }
        return;
    }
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
