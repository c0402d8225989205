/*
 * Sets up a flat battlefield in the shared game state, schedules key events on the headless
 * display and reads the captured frames back. SetUp fills the terrain and the image banks with
 * solid images of distinct colours, so the frame readers can recognise a marker or a blast by
 * colour alone. The guns are placed before the field is shown, and key times are worked out from
 * the constants in turnTime, so both must match the delay scale set here.
 */
#include "battle/turn_field.hpp"

#include "battle/aim_sweep.hpp"
#include "battle/repaint.hpp"
#include "battle/terrain.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/state.hpp"

namespace volmark::testing {

void TurnFieldTest::SetUp() {
    BattleTest::SetUp();
    delayScale = 1000;
    headless.setGraphicsMode();
    headless.keepFramePixels(true);
    headless.setTimeLimit(60'000'000);
    installKeyboard();

    terrainType = 0;
    backgroundColour = 1, groundColour = 2, surfaceColour = 3, projectileColour = 14;
    terrainPage.bytes.fill(terrain::sky);
    fillBox(terrainPage, 0, gunRow + 5, 319, playfieldBottom, terrain::ground);
    // Drawn after the ground, because it overwrites the ground's top row, 150, with surface.
    fillBox(terrainPage, 0, gunRow + 5, 319, gunRow + 5, terrain::surface);

    useGunImages();
    std::vector<TestImage> blasts;
    for (int k = 0; k < 5; ++k) blasts.push_back(TestImage::solid(11, 11, static_cast<uint8_t>(blastColour + k)));
    useBlastFrames(blasts);
    // Marker frames fill the banner's repaint rectangle but its last row.
    std::vector<TestImage> markers;
    for (int k = 0; k < 4; ++k) markers.push_back(TestImage::solid(15, 16, static_cast<uint8_t>(markerColour1 + k)));
    std::vector<int16_t> words = bankWords(markers);
    markerBank.assign(words.begin(), words.end());
    // The 1-based starts of the four images, 122 words apart: 15 * 16 one-byte pixels are 120
    // words, plus 2 more per image. Another marker size needs other starts.
    markerIndex = {1, 123, 245, 367};
    words = bankWords({TestImage::solid(12, 12, aimColour)});
    aimSprite.assign(words.begin(), words.end());
}

void TurnFieldTest::placeTwoGuns(const std::string& second) {
    lastPlayer = 1;
    placeGun(0, 100, "Ann");
    placeGun(1, 250, second);
}

void TurnFieldTest::showTwoGunField(const std::string& second) {
    placeTwoGuns(second);
    showField();
    // A copy, so later drawing on backPage leaves the reference picture unchanged.
    field = backPage;
}

void TurnFieldTest::placeGun(int k, int16_t x, const std::string& name) {
    standGun(k, x, gunRow);
    Player& player = players[static_cast<std::size_t>(k)];
    // Blanks first, or "Cy" placed over "Bob" would keep the b.
    player.name.fill(' ');
    for (std::size_t i = 0; i < name.size() && i < player.name.size(); ++i) {
        player.name[i] = static_cast<uint8_t>(name[i]);
    }
    player.nameLength = static_cast<int16_t>(name.size());
}

void TurnFieldTest::showField() {
    repaint(0, 0, 319, playfieldBottom);
    // Adds a captured frame, so a turn's own frames come after this one.
    copyToScreen(backPage);
}

int64_t TurnFieldTest::leaveBanner(int64_t press, int64_t release) {
    headless.pressAt(press, static_cast<uint8_t>(scan::space));
    headless.releaseAt(release, static_cast<uint8_t>(scan::space));
    return release + turnTime::beforeSweep;
}

int64_t TurnFieldTest::fireOnFrame(int64_t sweepStart, int frame, int64_t hold) {
    // Frame 0 is polled one whole aimFrame after the sweep starts, hence the + 1: frame 45 gives
    // 46 * 1620 = 74520 us.
    int64_t press = sweepStart + turnTime::aimFrame * (frame + 1);
    headless.pressAt(press, static_cast<uint8_t>(scan::space));
    headless.releaseAt(press + hold, static_cast<uint8_t>(scan::space));
    return press;
}

std::optional<std::pair<int, int>> TurnFieldTest::find(const Pixels& pixels, uint8_t colour) {
    // Pixels run row by row, so the first hit is the topmost, then leftmost: index 48100 is column
    // 100, row 150.
    for (std::size_t p = 0; p < pixels.size(); ++p) {
        if (pixels[p] == colour) return std::pair{static_cast<int>(p % 320), static_cast<int>(p / 320)};
    }
    return std::nullopt;
}

std::vector<std::size_t> TurnFieldTest::aimFrames(std::size_t first) const {
    std::vector<std::size_t> found;
    for (std::size_t i = first; i < frameCount(); ++i) {
        if (find(frame(i), aimColour)) found.push_back(i);
    }
    return found;
}

std::optional<AimCorner> TurnFieldTest::aimCornerIn(std::size_t i) const {
    auto corner = find(frame(i), aimColour);
    if (!corner) return std::nullopt;
    return AimCorner{static_cast<int16_t>(corner->first), static_cast<int16_t>(corner->second)};
}

std::string TurnFieldTest::sweepMismatch(std::size_t first, std::size_t n, int k) const {
    const Player& gun = players[static_cast<std::size_t>(k)];
    AimSweep sweep;
    // The sweep restarts at its first angle and advances once per frame, so `first` must be the
    // frame that opens the sweep. A frame without a marker counts as a mismatch.
    for (std::size_t i = first; i < first + n; ++i, sweep.advance()) {
        if (i >= frameCount()) return "no frame " + std::to_string(i);
        // Neighbouring angles can share a corner, so corners are compared.
        if (aimCornerIn(i) != aimCorner(sweep.angle, gun.x, gun.y)) {
            return "frame " + std::to_string(i) + " does not show angle " + std::to_string(sweep.angle);
        }
    }
    return "";
}

std::pair<int, int> TurnFieldTest::powerBarIn(std::size_t i) const {
    const Pixels& pixels = frame(i);
    int colour = at(pixels, 0, 199);
    if (colour < 243 || colour > 253) return {0, 0};
    // Counts columns from the left while rows 190 and 199 both hold the bar's colour. Power 1
    // gives 2; the limit of 320 keeps the reads inside the row.
    int length = 0;
    while (length < 320 && at(pixels, length, 199) == colour && at(pixels, length, 190) == colour) ++length;
    return {length, colour};
}

std::size_t TurnFieldTest::blastFramesFrom(std::size_t first) const {
    std::size_t count = 0;
    for (std::size_t i = first; i < frameCount(); ++i) {
        for (int k = 0; k < 5; ++k) {
            if (find(frame(i), static_cast<uint8_t>(blastColour + k))) {
                ++count;
                // Counts a frame once, even if it shows several blast colours.
                break;
            }
        }
    }
    return count;
}

}  // namespace volmark::testing
