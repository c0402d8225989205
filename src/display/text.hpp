#pragma once
// The bitmap text renderer: characters from the 8x8 font, each row r of a
// character in colour base + r.

#include <cstdint>
#include <string_view>

#include "display/page.hpp"

namespace volmark {

void drawText(Page& page, int16_t x, int16_t y, std::string_view text, int16_t colour);
void drawBigText(Page& page, int16_t x, int16_t y, std::string_view text, int16_t colour,
                 int16_t xScale, int16_t yScale);

}  // namespace volmark
