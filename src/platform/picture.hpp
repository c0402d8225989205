#pragma once
// The picture of the graphics mode: 320 columns by 200 rows of palette
// indices, row by row, the index of pixel (x, y) at y * 320 + x, and the
// 256-entry palette that colours them.

#include <cstdint>
#include <span>

namespace volmark {

constexpr int pictureWidth = 320;
constexpr int pictureHeight = 200;
constexpr int pictureBytes = pictureWidth * pictureHeight;  // 64000
constexpr int paletteEntries = 256;

// A whole picture handed to the display; its size is part of its type.
using PictureView = std::span<const uint8_t, pictureBytes>;

}  // namespace volmark
