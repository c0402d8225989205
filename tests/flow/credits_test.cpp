/*
 * Runs the credits on a headless platform and checks what they print, the state they leave behind
 * and when they end. The fixture turns the key table and graphics on first. Each run goes through
 * exitStatusOf, which hands back the exit status, so the checks that follow read the platform as
 * the credits left it. Times are virtual microseconds, so the five-second wait is measured on the
 * platform's clock and not the real one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/credits.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

constexpr int64_t second = 1'000'000;  // virtual microseconds

// The banner as a terminal shows it, turned into the PC characters the game
// prints: full block 219, lower half 220, upper half 223.
std::string pcBytes(std::string_view utf8) {
    // Each block character is three bytes in UTF-8 and becomes one byte here, so "▄█" shrinks from
    // six bytes to two. Near the end substr gives a shorter piece, which matches none of the three
    // and is copied byte by byte.
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        if (utf8.substr(i, 3) == "█") {
            bytes += '\xDB';
            i += 3;
        } else if (utf8.substr(i, 3) == "▄") {
            bytes += '\xDC';
            i += 3;
        } else if (utf8.substr(i, 3) == "▀") {
            bytes += '\xDF';
            i += 3;
        } else {
            bytes += utf8[i++];
        }
    }
    return bytes;
}

const std::vector<std::string>& creditLines() {
    static const std::vector<std::string> lines{
        pcBytes("██   ██ ▄█▀▀▀█▄ ██     ██▄ ▄██  ▄█▀█▄  ██▀▀▀█▄ ██  ▄█▀"),
        pcBytes("██   ██ ██   ██ ██     ██▀█▀██ ██   ██ ██▄▄▄█▀ ██▄█▀  "),
        pcBytes(" ██ ██  ██   ██ ██     ██   ██ ██▀▀▀██ ██ ▀█▄  ██▀█▄  "),
        pcBytes("  ▀█▀   ▀█▄▄▄█▀ ██████ ██   ██ ██   ██ ██   ██ ██  ▀█▄"),
        "",
        "Credits:",
        "",
        "Code and idea................pale_Quorn",
        "",
        "Advice, help and some code...Ivo Brannigast",
        "",
        "GFX..........................Ivo Brannigast",
        "",
        "Thanks to",
        "",
        "Tarnwick.....................for making Fenlib",
        "D. Halvering.................for making Pixtrel",
        "Rest of the Zelvenfolk.......for being there when XK does the",
        "                             opposite of what I want it to",
        "",
        "Contact:                     see README.md in the Volmark source",
    };
    return lines;
}

// The credits are reached from the menu: graphics on, key table on.
class CreditsTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        installKeyboard();
        setGraphicsMode();
    }
    int runCredits() {
        return exitStatusOf([] { showCredits(); });
    }
};

TEST_F(CreditsTest, PrintsTheTwentyOneLinesOnTheTextConsoleAndEndsWithZero) {
    EXPECT_EQ(runCredits(), 0);
    EXPECT_EQ(headless.consoleLines(), creditLines());
    EXPECT_TRUE(headless.errorLines().empty());
    EXPECT_FALSE(headless.graphicsMode());
    EXPECT_FALSE(headless.capturing());  // the keyboard is the system's again
    EXPECT_FALSE(keyboardInstalled());
}

TEST_F(CreditsTest, TheBannerIsFourLinesOfBlocksAndEveryLineFitsTheConsole) {
    runCredits();
    const auto& lines = headless.consoleLines();
    // Ends the test on a wrong count, because the loop below indexes the first four lines.
    ASSERT_EQ(lines.size(), 21u);
    const std::set<uint8_t> blocks{219, 220, 223, ' '};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].size(), 54u) << i;
        for (char c : lines[i]) EXPECT_TRUE(blocks.count(static_cast<uint8_t>(c))) << i;
    }
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(CreditsTest, WaitsFiveSecondsOrUntilANewPress) {
    struct Case {
        const char* what;
        bool spaceHeld;   // held from before the credits, released at 1 s
        int64_t pressAt;  // -1: no press
        int64_t endsFrom, endsBy;
    };
    // The upper limits leave 10,000 microseconds, or 10 ms, for the credits to notice that the
    // wait is over.
    const std::vector<Case> cases{
        {"no key: five seconds", false, -1, 5 * second, 5 * second + 10'000},
        {"a press ends it at once", false, 2 * second, 2 * second, 2 * second + 10'000},
        {"a release does not end it", true, -1, 5 * second, 5 * second + 10'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A platform of its own gives each case a new clock and key script, so presses from one
        // case cannot reach the next.
        HeadlessPlatform run;
        installPlatform(&run);
        installKeyboard();
        setGraphicsMode();
        if (c.spaceHeld) {
            // The key has to be seen down before the credits start, so that they find it held and
            // not newly pressed.
            run.pressAt(0, scan::space);
            while (keyDown(scan::space) == 0) {
            }
            run.releaseAt(1 * second, scan::space);
        }
        if (c.pressAt >= 0) run.pressAt(c.pressAt, 30);
        const int64_t start = run.now();
        EXPECT_EQ(exitStatusOf([] { showCredits(); }), 0);
        EXPECT_GE(run.now() - start, c.endsFrom);
        EXPECT_LE(run.now() - start, c.endsBy);
        removeKeyboard();
    }
    // Each pass destroys its own platform at the end, so the fixture's platform goes back in
    // before teardown can use the installed one.
    installPlatform(&headless);
}

}  // namespace
}  // namespace volmark
