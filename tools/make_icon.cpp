// make_icon: draws the desktop icon from the game's own pictures and writes it
// as PNG files, one per size.
//
//   make_icon <data dir> <output dir> <file name> <size>...
//
// The icon is a 16x16 corner of a battlefield: the sky and a strip of ground
// from the tiles of GRASS.PUT, player 1's gun (the first image of 1.gfx) on
// the ground at the left and the blast at its widest (the fifth image of
// 2.gfx) in the sky at the right, in the colours of normal.pal. Each size must
// be a multiple of 16; the picture is scaled up by nearest neighbour, so every
// size shows the same pixels and none is blurred. Output goes to
// <output dir>/<size>x<size>/apps/<file name>, the layout of an icon theme.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/sprite_image.hpp"
#include "platform/backend/display_colours.hpp"
#include "platform/png/png_writer.hpp"

namespace fs = std::filesystem;
using namespace volmark;

namespace {

constexpr int baseSize = 16;
constexpr int groundRows = 2;  // the strip of ground along the bottom
constexpr int gunImage = 1;    // player 1's gun in 1.gfx
constexpr int blastImage = 5;  // the widest blast frame in 2.gfx
constexpr int groundTile = 1, skyTile = 2;

using Palette = std::array<uint32_t, 256>;  // 0xRRGGBB per index
using Picture = std::vector<uint32_t>;      // baseSize x baseSize, row-major

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A palette file: 256 entries of red, green, blue (6 bits each) and a zero
// byte, widened to 8 bits the way the game's display widens them.
Palette readPalette(const fs::path& path) {
    std::vector<uint8_t> bytes = readFile(path);
    if (bytes.size() < 1024) throw std::runtime_error(path.string() + " is not a palette file");
    Palette palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = rgb888(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]);
    }
    return palette;
}

// An image file: a 7-byte header whose last word is the data length, then the
// images back to back, each (4 + width * height) bytes rounded up to even.
SpriteBank readBank(const fs::path& path) {
    std::vector<uint8_t> bytes = readFile(path);
    if (bytes.size() < 7) throw std::runtime_error(path.string() + " is not an image file");
    std::size_t length = bytes[5] | (std::size_t{bytes[6]} << 8);
    if (bytes.size() < 7 + length) throw std::runtime_error(path.string() + " is cut short");
    SpriteBank bank(length / 2);
    for (std::size_t i = 0; i < bank.size(); ++i) {
        bank[i] = static_cast<int16_t>(bytes[7 + 2 * i] | (bytes[8 + 2 * i] << 8));
    }
    return bank;
}

// Image k (from 1) of a bank, found by stepping over the images before it.
SpriteImage nthImage(const SpriteBank& bank, int k, const fs::path& from) {
    int position = 1;
    for (int i = 1;; ++i) {
        SpriteImage image = imageAt(bank, position);
        if (image.width() <= 0 || image.height() <= 0 ||
            image.availablePixelBytes() < std::size_t(image.width()) * image.height()) {
            throw std::runtime_error(from.string() + " has no image " + std::to_string(k));
        }
        if (i == k) return image;
        position += (4 + image.width() * image.height() + 1) / 2;
    }
}

// Draws an image with its top-left corner at (left, top), clipped to the
// picture; index 0 is transparent, as in the game, and so is everything
// below row `bottom`.
void draw(Picture& picture, const SpriteImage& image, int left, int top, const Palette& palette,
          int bottom = baseSize) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            uint8_t index = image.pixelByte(std::size_t(y) * image.width() + x);
            int px = left + x, py = top + y;
            if (index == 0 || px < 0 || py < 0 || px >= baseSize || py >= bottom) continue;
            picture[std::size_t(py) * baseSize + px] = palette[index];
        }
    }
}

Picture compose(const fs::path& data) {
    Palette palette = readPalette(data / "normal.pal");
    SpriteBank guns = readBank(data / "1.gfx");
    SpriteBank blasts = readBank(data / "2.gfx");
    SpriteBank tiles = readBank(data / "GRASS.PUT");
    SpriteImage gun = nthImage(guns, gunImage, data / "1.gfx");
    SpriteImage blast = nthImage(blasts, blastImage, data / "2.gfx");

    // The tiles' top-left corners: the sky above, the top of the ground below.
    Picture picture(baseSize * baseSize);
    int groundTop = baseSize - groundRows;
    draw(picture, nthImage(tiles, skyTile, data / "GRASS.PUT"), 0, 0, palette, groundTop);
    draw(picture, nthImage(tiles, groundTile, data / "GRASS.PUT"), 0, groundTop, palette);
    draw(picture, gun, 0, groundTop - gun.height(), palette);
    draw(picture, blast, baseSize - blast.width(), 0, palette);
    return picture;
}

void writePng(const fs::path& path, const Picture& picture, int size) {
    int scale = size / baseSize;
    RgbImage image{size, size, std::vector<uint32_t>(std::size_t(size) * size)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            image.pixels[std::size_t(y) * size + x] = picture[std::size_t(y / scale) * baseSize + x / scale];
        }
    }
    std::optional<std::string> bytes = encodePng(image);
    if (!bytes) throw std::runtime_error("cannot encode " + path.string());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), std::streamsize(bytes->size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: make_icon <data dir> <output dir> <file name> <size>...\n";
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < baseSize || size > 1024 || size % baseSize != 0) {
            std::cerr << "make_icon: size " << argv[i] << " is not a multiple of " << baseSize
                      << " from " << baseSize << " to 1024\n";
            return 2;
        }
        sizes.push_back(int(size));
    }
    try {
        Picture picture = compose(argv[1]);
        for (int size : sizes) {
            std::string folder = std::to_string(size) + "x" + std::to_string(size);
            fs::path directory = fs::path(argv[2]) / folder / "apps";
            fs::create_directories(directory);
            writePng(directory / argv[3], picture, size);
        }
    } catch (const std::exception& failure) {
        std::cerr << "make_icon: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
