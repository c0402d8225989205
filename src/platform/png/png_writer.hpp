#pragma once
// Pictures as PNG files: 8-bit RGB, no transparency, so every pixel keeps
// exactly the colour it was given. Used by the F12 screenshot and by the
// battlefield look tool; it needs libpng and nothing of SDL.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace volmark {

// A picture in true colour: width x height pixels, row by row, each
// 0x00RRGGBB (the top byte is ignored).
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The bytes of a PNG file holding the image; nothing when the image is
// empty or its pixel count does not match its size, or when libpng fails
// (out of memory).
std::optional<std::string> encodePng(const RgbImage& image);

}  // namespace volmark
