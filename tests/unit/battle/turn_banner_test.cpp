#include "battle/turn_banner.hpp"

#include <gtest/gtest.h>

#include "battle/turn_field.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/state.hpp"
#include "support/screen_text.hpp"

namespace volmark {
namespace {

using namespace testing::turnTime;
using testing::markerColour1;
using testing::regionIs;
using testing::textMismatch;

// Called on its own, the banner shows frame i at 10120 + i * 10120 us: its
// pause(100) and, before each frame, the SPACE and ESC polls.
constexpr int64_t bannerPause = 10'100;
constexpr int64_t frameShown(int i) { return bannerPause + 2 * poll + i * bannerFrame; }

class TurnBannerTest : public testing::TurnFieldTest {
protected:
    void SetUp() override {
        TurnFieldTest::SetUp();
        showTwoGunField("Rosalind");
        // Something left in the strip, which the banner clears.
        fillBox(backPage, 0, 189, 319, 199, 77);
    }

    // The marker frame number frame i shows above gun k, 0 when none.
    int markerIn(std::size_t i, int k) const {
        const Player& gun = players[static_cast<std::size_t>(k)];
        int c = at(frame(i), gun.x - 7, gun.y - 16);
        return c >= markerColour1 && c < markerColour1 + 4 ? c - markerColour1 + 1 : 0;
    }

};

TEST_F(TurnBannerTest, NameAndMessageWithTheMarkerPulsingAboveTheGun) {
    int64_t t0 = headless.now();
    // Seen at the SPACE poll before the ninth frame.
    headless.pressAt(t0 + frameShown(8) - poll, static_cast<uint8_t>(scan::space));
    showTurnBanner(1);
    ASSERT_EQ(frameCount(), 1u + 8);
    const int expected[] = {1, 2, 3, 4, 3, 2, 1, 2};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(headless.frames()[i + 1].at, t0 + frameShown(static_cast<int>(i)));
        EXPECT_EQ(markerIn(i + 1, 1), expected[i]);
        EXPECT_EQ(markerIn(i + 1, 0), 0);
        // The name, then the message after its 8 letters.
        EXPECT_EQ(textMismatch(frame(i + 1), {10, 190, "Rosalind", 247}), "");
        EXPECT_EQ(textMismatch(frame(i + 1), {74, 190, "'s turn, press SPACE", 247}), "");
        EXPECT_TRUE(regionIs(frame(i + 1), 0, 189, 319, 189, 0));
        EXPECT_TRUE(regionIs(frame(i + 1), 0, 198, 319, 199, 0));
    }
    // On return backPage has the text but no marker.
    std::vector<uint8_t> left(backPage.bytes.begin(), backPage.bytes.end());
    EXPECT_EQ(textMismatch(left, {74, 190, "'s turn, press SPACE", 247}), "");
    EXPECT_TRUE(std::equal(left.begin(), left.begin() + 189 * 320, field.bytes.begin()));
}

TEST_F(TurnBannerTest, TheMessageFollowsAShortName) {
    headless.pressAt(headless.now() + frameShown(0) + 1'000, static_cast<uint8_t>(scan::escape));
    showTurnBanner(0);
    ASSERT_EQ(frameCount(), 2u);
    EXPECT_EQ(textMismatch(frame(1), {10, 190, "Ann", 247}), "");
    EXPECT_EQ(textMismatch(frame(1), {34, 190, "'s turn, press SPACE", 247}), "");
    EXPECT_EQ(markerIn(1, 0), 1);
}

TEST_F(TurnBannerTest, ReturnsAtOnceWhenSpaceOrEscIsAlreadyDown) {
    for (int16_t key : {scan::space, scan::escape}) {
        SCOPED_TRACE(key);
        std::size_t before = frameCount();
        int64_t waited = headless.waitedMicroseconds();
        headless.pressAt(headless.now(), static_cast<uint8_t>(key));
        showTurnBanner(0);
        EXPECT_EQ(frameCount(), before);  // never shown
        EXPECT_EQ(headless.waitedMicroseconds() - waited, bannerPause);
        // backPage: the text in the cleared strip, no marker.
        std::vector<uint8_t> left(backPage.bytes.begin(), backPage.bytes.end());
        EXPECT_EQ(textMismatch(left, {10, 190, "Ann", 247}), "");
        EXPECT_TRUE(std::equal(left.begin(), left.begin() + 189 * 320, field.bytes.begin()));
        headless.releaseAt(headless.now(), static_cast<uint8_t>(key));
        keyDown(key);
    }
}

TEST_F(TurnBannerTest, AnIndexOutsideThePlayerTableStops) {
    expectStop([] { showTurnBanner(6); }, "Subscript out of range");
    expectStop([] { showTurnBanner(-1); }, "Subscript out of range");
}

}  // namespace
}  // namespace volmark
