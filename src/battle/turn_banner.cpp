#include "battle/turn_banner.hpp"

#include <array>
#include <string_view>

#include "battle/repaint.hpp"
#include "battle/sprite_banks.hpp"
#include "battle/status_strip.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr std::array<int, 6> markerFrames{1, 2, 3, 4, 3, 2};
constexpr int16_t textColour = 247;
constexpr int16_t textLeft = 10;

}  // namespace

void showTurnBanner(int16_t player) {
    if (player < 0 || player >= maxPlayers) {
        fatalStop(message::subscript);
    }
    const Player& gun = players[static_cast<std::size_t>(player)];
    pause(100);
    clearStatusStrip();
    drawText(backPage, textLeft, statusTextRow, nameField(gun), textColour);
    // Right after the name's last character, whatever the field's padding.
    auto after = static_cast<int16_t>(gun.nameLength * 8 + textLeft);
    drawText(backPage, after, statusTextRow, "'s turn, press SPACE", textColour);

    auto left = static_cast<int16_t>(gun.x - 7), top = static_cast<int16_t>(gun.y - 16);
    auto right = static_cast<int16_t>(gun.x + 7), bottom = gun.y;
    for (std::size_t i = 0;; i = (i + 1) % markerFrames.size()) {
        // Takes the previous frame away before the keys are looked at, so the
        // banner always leaves backPage without a marker.
        repaint(left, top, right, bottom);
        if (keyDown(scan::space) || keyDown(scan::escape)) {
            return;
        }
        putSprite(backPage, left, top, bankImage(markerBank, markerIndex, markerFrames[i]));
        copyToScreen(backPage);
        pause(100);
    }
}

}  // namespace volmark
