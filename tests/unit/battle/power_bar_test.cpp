/*
 * Checks the colour for each power and the loop that grows the bar while space is held. Key events
 * are scheduled on the headless clock before growPowerBar() runs; the recorded frames are then
 * compared with the starting field, which is frame 0.
 */
#include "battle/power_bar.hpp"

#include <gtest/gtest.h>

#include "battle/turn_field.hpp"
#include "display/keyboard.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

using namespace testing::turnTime;

TEST(PowerColourTest, ElevenBandsFrom243To253) {
    struct Band {
        int16_t first, last, colour;
    };
    // The bands follow 243 plus power / 32 rounded to nearest, halves up: 47 gives 244, 48 gives
    // 245.
    const Band bands[] = {{1, 15, 243},    {16, 47, 244},   {48, 79, 245},   {80, 111, 246},
                          {112, 143, 247}, {144, 175, 248}, {176, 207, 249}, {208, 239, 250},
                          {240, 271, 251}, {272, 303, 252}, {304, 320, 253}};
    // Chaining the bands makes a gap or overlap in the table fail, so 1 to 320 is covered without
    // holes.
    int16_t expectedNext = 1;
    for (const Band& band : bands) {
        ASSERT_EQ(band.first, expectedNext);
        for (int16_t power = band.first; power <= band.last; ++power) {
            EXPECT_EQ(powerColour(power), band.colour) << power;
        }
        expectedNext = static_cast<int16_t>(band.last + 1);
    }
    EXPECT_EQ(expectedNext, 321);
}

class PowerBarTest : public testing::TurnFieldTest {
protected:
    void SetUp() override {
        TurnFieldTest::SetUp();
        showTwoGunField();
    }

};

TEST_F(PowerBarTest, SpaceAlreadyUpGivesPowerZeroAndDrawsNothing) {
    EXPECT_EQ(growPowerBar(), 0);
    EXPECT_EQ(frameCount(), 1u);  // the field only
    EXPECT_EQ(backPage.bytes, field.bytes);
}

TEST_F(PowerBarTest, ReleasingSpaceStopsTheBarInTheColourOfItsLength) {
    // Seen down by the polls of steps 1 to 50, up at the 51st.
    int64_t t0 = headless.now();
    headless.pressAt(t0, static_cast<uint8_t>(scan::space));
    // The 50th poll comes at t0 + poll + 49 * powerStep; releasing one microsecond later lets it
    // still see the key down.
    headless.releaseAt(t0 + poll + 49 * powerStep + 1, static_cast<uint8_t>(scan::space));
    EXPECT_EQ(growPowerBar(), 50);
    ASSERT_EQ(frameCount(), 51u);
    for (int power = 1; power <= 50; ++power) {
        EXPECT_EQ(powerBarIn(static_cast<std::size_t>(power)), (std::pair{power + 1, int(powerColour(power))}));
    }
    // Rows 190 to 199 only; the strip's top row and the playfield stay.
    for (int y = 0; y < 190; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(at(frame(50), x, y), field.bytes[y * 320 + x]);
    }
    // Column 51 is untouched, so the 51 found for power 50 is a width: columns 0 to 50.
    EXPECT_EQ(at(frame(50), 51, 195), field.bytes[195 * 320 + 51]);
}

TEST_F(PowerBarTest, HeldSpaceStopsAt320WhileStillDown) {
    headless.pressAt(headless.now(), static_cast<uint8_t>(scan::space));
    EXPECT_EQ(growPowerBar(), 320);
    // The key is still down, so the limit ended the loop, not a release.
    EXPECT_EQ(keyDown(scan::space), 1);
    ASSERT_EQ(frameCount(), 321u);
    EXPECT_EQ(powerBarIn(303), (std::pair{304, 252}));
    EXPECT_EQ(powerBarIn(319), (std::pair{320, 253}));  // power 319 reaches the edge
    EXPECT_EQ(powerBarIn(320), (std::pair{320, 253}));
}

}  // namespace
}  // namespace volmark
