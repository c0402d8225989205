// The backend core: what the desktop and the browser backends do alike with
// the keys, the typed input, idle polls and the display memory.

#include "platform/backend/backend_core.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/backend/default_colours.hpp"
#include "platform/backend/display_colours.hpp"
#include "platform/set1.hpp"
#include "pushed_keys_backend.hpp"

namespace volmark {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BackendCore, FocusLossReleasesEveryHeldKeyOnce) {
    PushedKeysBackend backend;
    backend.capture();
    backend.codeEvent("Space", true);
    backend.codeEvent("ArrowUp", true);
    backend.codeEvent("KeyA", true);
    backend.codeEvent("KeyA", false);
    backend.bytes.clear();
    backend.releaseHeldKeys();
    EXPECT_EQ(backend.bytes, (Bytes{set1::released(set1::space), set1::prefix, set1::released(set1::up)}));
    backend.bytes.clear();
    backend.releaseHeldKeys();
    EXPECT_EQ(backend.bytes, Bytes{});
    // Keys held when the table went on were never pressed as far as it knows.
    backend.codeEvent("Space", true);
    backend.capture();
    backend.bytes.clear();
    backend.releaseHeldKeys();
    EXPECT_EQ(backend.bytes, Bytes{});
}

TEST(BackendCore, PauseSendsItsSequenceOnceWhenItGoesDownAndBreakWithCtrl) {
    PushedKeysBackend backend;
    backend.capture();
    backend.codeEvent("Pause", true);
    backend.codeEvent("Pause", true, true);
    backend.codeEvent("Pause", false);
    EXPECT_EQ(backend.bytes, (Bytes{225, 29, 69, 225, 157, 197}));
    for (const char* ctrl : {"ControlLeft", "ControlRight"}) {
        SCOPED_TRACE(ctrl);
        backend.codeEvent(ctrl, true);
        backend.bytes.clear();
        backend.codeEvent("Pause", true);
        EXPECT_EQ(backend.bytes, (Bytes{set1::prefix, 70, set1::prefix, 198}));
        backend.codeEvent(ctrl, false);
    }
}

TEST(BackendCore, AnyFreshPressEndsAKeyWaitButNoRepeatOrRelease) {
    PushedKeysBackend backend;
    struct Case {
        const char* what;
        std::function<void()> event;
        bool ends;
    };
    const Case cases[] = {
        {"a key of the table", [&] { backend.codeEvent("KeyQ", true); }, true},
        {"a key the table lacks", [&] { backend.usageEvent(104, true); }, true},
        {"a name the table lacks", [&] { backend.codeEvent("MediaPlayPause", true); }, true},
        {"Pause", [&] { backend.codeEvent("Pause", true); }, true},
        {"an auto-repeat", [&] { backend.codeEvent("KeyQ", true, true); }, false},
        {"a release", [&] { backend.codeEvent("KeyQ", false); }, false},
    };
    for (bool tableOn : {false, true}) {
        if (tableOn) backend.capture();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tableOn ? ", table on" : ", table off"));
            backend.beginKeyWait();
            c.event();
            EXPECT_EQ(backend.pressSeen(), c.ends);
        }
    }
}

TEST(BackendCore, TypedKeysWaitInAQueueOfFifteenDroppedWhenTheTableGoesOff) {
    PushedKeysBackend backend;
    backend.queueTypedText("abcdefghijklmnopqrstuvwxyz");
    std::vector<std::string> answers = backend.typedAnswers();
    ASSERT_EQ(answers.size(), BackendCore::typedQueueLimit);
    EXPECT_EQ(answers.front(), "a");
    EXPECT_EQ(answers.back(), "o");
    // While the table is on nothing is typed, and what waited is dropped
    // when it goes off again.
    backend.queueTypedText("x");
    backend.capture();
    EXPECT_EQ(backend.readTypedKey(), "");
    backend.releaseKeys();
    EXPECT_EQ(backend.readTypedKey(), "");
    // Characters the PC character set lacks are dropped; é is 130.
    backend.queueTypedText("\xe2\x82\xac\xc3\xa9");
    EXPECT_EQ(backend.typedAnswers(), (std::vector<std::string>{"\x82"}));
}

TEST(BackendCore, AfterSixtyFourEmptyPollsEachPollWaitsForInput) {
    PushedKeysBackend backend;
    for (int i = 0; i < BackendCore::idlePollLimit; ++i) backend.pollEvents();
    EXPECT_EQ(backend.polls, 0);
    backend.pollEvents();
    backend.pollEvents();
    EXPECT_EQ(backend.polls, 2);
    // A poll that finds an event, or a wait, starts the count again.
    backend.pending.push_back([] {});
    backend.pollEvents();
    for (int i = 0; i < BackendCore::idlePollLimit; ++i) backend.pollEvents();
    EXPECT_EQ(backend.polls, 2);
    backend.noteActivity();
    for (int i = 0; i < BackendCore::idlePollLimit; ++i) backend.pollEvents();
    EXPECT_EQ(backend.polls, 2);
    backend.pollEvents();
    EXPECT_EQ(backend.polls, 3);
}

TEST(BackendCore, TextOverThePictureAndTheConsoleLines) {
    PushedKeysBackend backend;
    backend.setGraphicsMode();
    std::array<uint8_t, pictureBytes> page{};
    page.fill(3);
    backend.showPage(page);
    backend.setPaletteEntry(3, 63, 0, 0);
    EXPECT_EQ(backend.displayColour(3), 0xFF0000u);
    EXPECT_EQ(backend.displayColour(4), rgb888(defaultPalette()[4]));
    backend.printLine("Overflow", ConsoleStream::err);
    // The glyphs' dots in bright white over the picture's first text row,
    // the rest of the row's cells cleared to 0; the rows below untouched.
    int white = 0, cleared = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8 * 8; ++x) {
            const uint8_t pixel = backend.picture()[static_cast<std::size_t>(y * pictureWidth + x)];
            white += pixel == BackendCore::pictureTextColour;
            cleared += pixel == 0;
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_EQ(white + cleared, 8 * 64);
    EXPECT_EQ(backend.picture()[8 * pictureWidth], 3);
    EXPECT_EQ(backend.consoleText(), "Overflow\n");
    backend.setTextMode();
    backend.printLine("one  ", ConsoleStream::out);
    backend.printLine("", ConsoleStream::out);
    backend.printLine("\x82t\x82", ConsoleStream::out);
    EXPECT_EQ(backend.consoleText(), "one\n\n\xc3\xa9t\xc3\xa9\n");
}

}  // namespace
}  // namespace volmark
