#pragma once
// Reading the shipped data files for the asset tests: whole files as bytes,
// image files walked image by image, palettes as colours.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace volmark::testing {

// The data directory of the source tree, which the game ships.
std::filesystem::path shippedDataDir();

std::vector<uint8_t> readBytes(const std::filesystem::path& path);

struct PictureImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row by row
    uint8_t at(int column, int row) const { return pixels[std::size_t(row) * width + column]; }
};

// Walks an image file: the 7-byte header, then images back to back, each
// padded to an even length. Empty `problem` means the header's length matches
// the file and the images end exactly where the data ends.
struct PictureFile {
    std::vector<PictureImage> images;
    std::string problem;
};
PictureFile readPictureFile(const std::vector<uint8_t>& bytes);

struct Colour {
    int red, green, blue;
};
using PaletteColours = std::array<Colour, 256>;
PaletteColours readPaletteColours(const std::filesystem::path& path);

// Perceived brightness on a 0-6300 scale (0.30 red + 0.59 green + 0.11 blue,
// with 6-bit components).
int luminance(const Colour& colour);

// Two colours tell apart when they lie far enough apart in red, green and
// blue together: a red dot on a blue sky of the same brightness still shows.
// Colours closer than kAlike (in 6-bit components) blur into each other.
int distance(const Colour& a, const Colour& b);
constexpr int kAlike = 20;

// The shipped tile files (*.PUT), sorted by name.
std::vector<std::string> tileFileNames();

}  // namespace volmark::testing
