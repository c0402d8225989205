#pragma once
// A small battlefield for the turn's tests: flat ground, guns of known
// colours, turn marker and aim marker images of their own colours, and the
// virtual times at which a turn looks at its keys.
//
// At delay scale 1000 a pause(n) waits (n + 1) * 100 us and every key poll
// takes 10 us, so every time below is exact.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/aim_sweep.hpp"
#include "battle/battle_support.hpp"

namespace volmark::testing {

// Colours of the field's images; none of them is a banner or bar colour.
constexpr uint8_t aimColour = 90;
constexpr uint8_t markerColour1 = 101;  // frame k is markerColour1 + k - 1
constexpr uint8_t blastColour = 200;    // frame k is blastColour + k - 1
constexpr uint8_t gunColour0 = 60;      // gun k is gunColour0 + k
// The row the guns stand on: their boxes fill rows 146 to 149, on the
// surface row 150.
constexpr int16_t gunRow = 145;

// Virtual times of a turn at delay scale 1000.
namespace turnTime {
constexpr int64_t poll = 10;
// One marker frame of the banner: its pause(100) and two key polls.
constexpr int64_t bannerFrame = 10'120;
// From the start of a turn to the first marker frame shown.
constexpr int64_t firstBannerFrame = poll + 10'100 + 2 * poll;
// From the end of the wait for SPACE up to the first aim frame: the ESC
// poll and pause(1000).
constexpr int64_t beforeSweep = poll + 100'100;
// One aim frame: pause(15) and the ESC and SPACE polls.
constexpr int64_t aimFrame = 1'600 + 2 * poll;
// One power step: the SPACE poll and pause(4).
constexpr int64_t powerStep = poll + 500;
}  // namespace turnTime

class TurnFieldTest : public BattleTest {
protected:
    void SetUp() override;

    // A living gun for player k at column x, standing on the ground, named.
    void placeGun(int k, int16_t x, const std::string& name);
    // Paints the whole playfield and shows it, as the match does before its
    // first turn.
    void showField();
    // The two-player field most turn tests share: Ann at column 100 and a
    // second player at 250.
    void placeTwoGuns(const std::string& second = "Bob");
    // The two guns placed and their playfield shown, kept in `field` to
    // compare frames with.
    void showTwoGunField(const std::string& second = "Bob");
    Page field;

    // Leaves the banner with SPACE pressed at `press` and released at
    // `release` (on the 10 us grid, after the banner has seen the press);
    // returns the time the first aim frame is shown.
    int64_t leaveBanner(int64_t press, int64_t release);
    // Presses SPACE exactly at the SPACE poll of aim frame `frame` (0 is the
    // first) of a sweep that began at `sweepStart`, held for `hold` us. A hold
    // of 1 us is released before the power phase looks: power 0. Returns the
    // time of the press.
    int64_t fireOnFrame(int64_t sweepStart, int frame, int64_t hold);

    using Pixels = std::vector<uint8_t>;
    const Pixels& frame(std::size_t i) const { return headless.frames().at(i).pixels; }
    std::size_t frameCount() const { return headless.frames().size(); }
    static uint8_t at(const Pixels& pixels, int x, int y) { return pixels[std::size_t(y) * 320 + x]; }
    // The top-left pixel of the first run of a colour in a picture, if any.
    static std::optional<std::pair<int, int>> find(const Pixels& pixels, uint8_t colour);
    // The frames, from `first` on, that show the aim marker.
    std::vector<std::size_t> aimFrames(std::size_t first = 0) const;
    // Where frame i shows the aim marker's corner, if anywhere.
    std::optional<AimCorner> aimCornerIn(std::size_t i) const;
    // Frames first to first + n - 1 show the aim marker of gun k at the
    // first n angles of the sweep; says where they do not.
    std::string sweepMismatch(std::size_t first, std::size_t n, int k) const;
    // The columns the power bar covers in frame i (0 when none; power p
    // covers columns 0 to p, the page ends at 319) and its colour.
    std::pair<int, int> powerBarIn(std::size_t i) const;
    // Frames from `first` on that show a blast.
    std::size_t blastFramesFrom(std::size_t first) const;
};

}  // namespace volmark::testing
