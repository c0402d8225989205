#pragma once
// Reading a captured picture the way a player reads the screen: is this text
// drawn here, in this colour ramp, with nothing else inside its cells?

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace volmark::testing {

// Where a text lies in a 320x200 picture and how it is drawn.
struct TextAt {
    int x = 0, y = 0;
    std::string_view text;
    int colour = 0;
    int xScale = 1, yScale = 1;  // 1, 1 is drawText; anything else drawBigText
};

// Empty when every pixel of the text's cells in `picture` (64000 bytes) is
// exactly what drawText / drawBigText put on a page of colour `background`;
// otherwise says where the first difference lies.
std::string textMismatch(const std::vector<uint8_t>& picture, const TextAt& text, uint8_t background = 0);

// The pixels of a page region (x1..x2, y1..y2 inclusive) all equal `colour`.
bool regionIs(const std::vector<uint8_t>& picture, int x1, int y1, int x2, int y2, uint8_t colour);

}  // namespace volmark::testing
