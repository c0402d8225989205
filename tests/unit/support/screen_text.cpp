/*
 * Checks captured pictures pixel by pixel. Text is judged by drawing it afresh with the game's own
 * renderer on a blank page and comparing only its cells, so the font is not described twice. Plain
 * regions are compared with one colour.
 */
#include "support/screen_text.hpp"

#include <algorithm>

#include "display/page.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"

namespace volmark::testing {

std::string textMismatch(const std::vector<uint8_t>& picture, const TextAt& at, uint8_t background) {
    // Both pictures share one index below, so the size must match first.
    if (picture.size() != static_cast<std::size_t>(pageBytes)) {
        return "no picture";
    }
    Page expected;
    clearPage(expected, background);
    const auto x = static_cast<int16_t>(at.x), y = static_cast<int16_t>(at.y);
    if (at.xScale == 1 && at.yScale == 1) {
        drawText(expected, x, y, at.text, static_cast<int16_t>(at.colour));
    } else {
        drawBigText(expected, x, y, at.text, static_cast<int16_t>(at.colour),
                    static_cast<int16_t>(at.xScale), static_cast<int16_t>(at.yScale));
    }
    // The renderer's cells: each character 8 * xScale wide from x + 1, rows
    // y to y + 8 * yScale (big text starts one scaled row lower).
    const int left = std::max(at.x + 1, 0);
    // Inclusive: x 10 with three characters at xScale 2 gives columns 11 to 58.
    const int right = std::min(at.x + static_cast<int>(at.text.size()) * 8 * at.xScale, pageWidth - 1);
    const int top = std::max(at.y, 0);
    // The ninth scaled row makes room for big text's lower start: y 20 at yScale 2 checks rows 20
    // to 38.
    const int bottom = std::min(at.y + 9 * at.yScale, pageHeight - 1);
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const std::size_t i = static_cast<std::size_t>(row * pageWidth + column);
            if (picture[i] != expected.bytes[i]) {
                return "\"" + std::string(at.text) + "\" differs at (" + std::to_string(column) + ", " +
                       std::to_string(row) + "): " + std::to_string(picture[i]) + " instead of " +
                       std::to_string(expected.bytes[i]);
            }
        }
    }
    return {};
}

bool regionIs(const std::vector<uint8_t>& picture, int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int row = y1; row <= y2; ++row) {
        for (int column = x1; column <= x2; ++column) {
            // Reaching an index past the picture's end throws from at() instead of returning
            // false.
            if (picture.at(static_cast<std::size_t>(row * pageWidth + column)) != colour) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace volmark::testing
