/*
 * Walks the text a character at a time, moving a right edge along by one cell and painting the set
 * bits of that character's glyph, bit 0 rightmost. Clear bits leave the page as it was, so text
 * lies over whatever is already drawn.
 */
#include "display/text.hpp"

#include <algorithm>

#include "display/raster.hpp"
#include "platform/font.hpp"

namespace volmark {

namespace {

// Coordinates are worked out in int and narrowed only for the raster calls,
// clamped so that a far-off position clips instead of wrapping round.
int16_t narrow(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

int16_t rowColour(int16_t base, int row) { return static_cast<int16_t>(base + row); }

}  // namespace

void drawText(Page& page, int16_t x, int16_t y, std::string_view text, int16_t colour) {
    int cellRight = x;
    for (unsigned char code : text) {
        // The edge moves before drawing: with x = 19 the first cell covers columns 20 to 27, bit 7
        // at 20.
        cellRight += 8;
        const Glyph& glyph = fontGlyph(code);
        for (int r = 0; r < 8; ++r) {
            for (int b = 0; b < 8; ++b) {
                if (glyph[static_cast<std::size_t>(r)] & (1 << b)) {
                    putPixel(page, narrow(cellRight - b), narrow(y + r), rowColour(colour, r));
                }
            }
        }
    }
}

void drawBigText(Page& page, int16_t x, int16_t y, std::string_view text, int16_t colour,
                 int16_t xScale, int16_t yScale) {
    int cellRight = x;
    for (unsigned char code : text) {
        cellRight += 8 * xScale;
        const Glyph& glyph = fontGlyph(code);
        for (int r = 0; r < 8; ++r) {
            // Glyph row 0 starts one scaled row below y: with y = 6 and yScale = 5 it fills rows
            // 11 to 15.
            int top = y + (r + 1) * yScale;
            int bottom = y + (r + 2) * yScale - 1;
            for (int b = 0; b < 8; ++b) {
                if (glyph[static_cast<std::size_t>(r)] & (1 << b)) {
                    fillBox(page, narrow(cellRight - b * xScale), narrow(top),
                            narrow(cellRight - (b + 1) * xScale + 1), narrow(bottom), rowColour(colour, r));
                }
            }
        }
    }
}

}  // namespace volmark
