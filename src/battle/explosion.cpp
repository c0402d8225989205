#include "battle/explosion.hpp"

#include <array>

#include "battle/repaint.hpp"
#include "battle/sprite_banks.hpp"
#include "battle/terrain.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr std::array<int, 10> blastFrames{1, 2, 3, 4, 5, 5, 4, 3, 2, 1};

void repaintBlastArea(int x, int y) {
    repaint(static_cast<int16_t>(x - 6), static_cast<int16_t>(y - 6), static_cast<int16_t>(x + 5),
            static_cast<int16_t>(y + 5));
}

// The hit box reaches 6 columns right but 4 left, 7 rows down but 4 up.
bool inHitBox(const Player& gun, int x, int y) {
    return gun.x - 5 < x && x < gun.x + 7 && gun.y - 5 < y && y < gun.y + 8;
}

// Returns false when ESC cut the animation short.
bool playBlast(int16_t x, int16_t y) {
    auto left = static_cast<int16_t>(x - 5), top = static_cast<int16_t>(y - 5);
    for (int frame : blastFrames) {
        if (keyDown(scan::escape)) {
            return false;
        }
        SpriteImage image = bankImage(blastBank, blastIndex, frame);
        putSprite(backPage, left, top, image);
        putSpriteSolid(terrainPage, left, top, image, terrain::sky);  // the crater
        copyToScreen(backPage);
        repaintBlastArea(x, y);
        pause(30);
    }
    repaintBlastArea(x, y);
    copyToScreen(backPage);
    return true;
}

}  // namespace

void explode(int16_t x, int16_t y) {
    if (!playBlast(x, y)) {
        return;
    }
    // Depth first: a destroyed gun's own explosion, with its whole pass over
    // the players, runs before this pass goes on. Marking it dead first keeps
    // any later pass from hitting it again.
    const int last = highestPlayerIndex();
    for (int k = 0; k <= last; ++k) {
        if (keyDown(scan::escape)) {
            return;
        }
        Player& gun = players[static_cast<std::size_t>(k)];
        if (inHitBox(gun, x, y) && gun.alive == 1) {
            gun.alive = 0;
            explode(gun.x, static_cast<int16_t>(gun.y + 1));
        }
    }
}

}  // namespace volmark
