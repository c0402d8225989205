/*
 * Drives the key table through a scripted keyboard. A test switches the table on, queues press and
 * release codes at chosen times, lets the headless clock run past them and then asks keyDown for
 * the state. Queued events take effect only once a wait has reached their time, so each check
 * depends on the waits before it. Switching the table off empties it and hands typed keys back.
 */
#include <gtest/gtest.h>

#include "display/keyboard.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

class KeyboardTest : public testing::GameTest {};

TEST_F(KeyboardTest, HeldKeyReadsDownUntilReleased) {
    installKeyboard();
    headless.pressAt(1000, scan::space);
    headless.releaseAt(5000, scan::space);
    EXPECT_EQ(keyDown(scan::space), 0);
    // The waits add up: 1500 lies between the press at 1000 and the release at 5000, and the later
    // 4000 brings the total to 5500.
    headless.waitMicroseconds(1500);
    // Reading must not use up the press, so a hundred reads in a row all give 1.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(keyDown(scan::space), 1);
    }
    headless.waitMicroseconds(4000);
    EXPECT_EQ(keyDown(scan::space), 0);
}

TEST_F(KeyboardTest, AutoRepeatOnlyWritesOneAgain) {
    installKeyboard();
    for (int t = 1000; t < 2000; t += 100) {
        headless.pressAt(t, scan::up);
    }
    headless.waitMicroseconds(2000);
    EXPECT_EQ(keyDown(scan::up), 1);
    // Ten presses came before this single release, yet it is enough, because the entry is a flag
    // and not a count.
    headless.releaseAt(3000, scan::up);
    headless.waitMicroseconds(1500);
    EXPECT_EQ(keyDown(scan::up), 0);
}

TEST_F(KeyboardTest, CursorKeyPrefixClearsEntry96AndSharesTheKeypadCode) {
    installKeyboard();
    headless.pressAt(100, 96);  // something holds entry 96 down
    // Cursor Up: prefix 224 then 72; its release: 224 then 200.
    headless.pressAt(200, 224);
    headless.pressAt(200, scan::up);
    headless.waitMicroseconds(300);
    EXPECT_EQ(keyDown(96), 0);
    EXPECT_EQ(keyDown(scan::up), 1);
    headless.pressAt(400, 224);
    headless.releaseAt(400, scan::up);
    headless.waitMicroseconds(200);
    EXPECT_EQ(keyDown(scan::up), 0);
    // Keypad 8 sets the same entry without a prefix.
    headless.pressAt(700, scan::up);
    headless.waitMicroseconds(200);
    EXPECT_EQ(keyDown(scan::up), 1);
}

TEST_F(KeyboardTest, SwitchingOnAndOffIsIdempotentAndClearsTheTable) {
    installKeyboard();
    installKeyboard();
    headless.pressAt(100, scan::space);
    headless.waitMicroseconds(200);
    EXPECT_EQ(keyDown(scan::space), 1);
    removeKeyboard();
    EXPECT_FALSE(keyboardInstalled());
    EXPECT_FALSE(headless.capturing());
    EXPECT_EQ(keyDown(scan::space), 0);
    removeKeyboard();
    EXPECT_FALSE(headless.capturing());
    // SPACE is still physically held: after switching on again it reads up
    // until the keyboard sends its press code again.
    installKeyboard();
    EXPECT_EQ(keyDown(scan::space), 0);
    // The clock has already moved on, so the new press is timed from now().
    headless.pressAt(headless.now() + 100, scan::space);
    headless.waitMicroseconds(200);
    EXPECT_EQ(keyDown(scan::space), 1);
}

TEST_F(KeyboardTest, CodesOutsideTheTableReadUp) {
    installKeyboard();
    EXPECT_EQ(keyDown(-1), 0);
    EXPECT_EQ(keyDown(128), 0);
    EXPECT_EQ(keyDown(300), 0);
}

TEST_F(KeyboardTest, TypedKeysAreWithheldWhileTheTableIsOn) {
    installKeyboard();
    headless.typeAt(100, "a");
    headless.waitMicroseconds(200);
    removeKeyboard();
    // The "a" typed while the table was on is dropped, not kept for later.
    EXPECT_EQ(headless.readTypedKey(), "");
    headless.typeAt(headless.now() + 100, "b");
    headless.waitMicroseconds(200);
    EXPECT_EQ(headless.readTypedKey(), "b");
}

TEST_F(KeyboardTest, LockKeysPressedWhileOnDoNotChangeTheSystemState) {
    headless.setSystemLocks(2);  // Num Lock on
    installKeyboard();
    headless.pressAt(100, 58);  // Caps Lock
    headless.releaseAt(200, 58);
    headless.waitMicroseconds(300);
    removeKeyboard();
    EXPECT_EQ(headless.systemLocks(), 2);
}

}  // namespace
}  // namespace volmark
