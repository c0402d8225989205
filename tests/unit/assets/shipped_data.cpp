/*
 * Loads files whole into byte vectors and decodes them from memory, with no state kept between
 * calls. Format faults come back as data: the picture walk stops at the first one and describes it
 * in `problem`, keeping the images read so far, while the palette reader leaves entries without
 * bytes black.
 */
#include "shipped_data.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace volmark::testing {

std::filesystem::path shippedDataDir() { return std::filesystem::path(VOLMARK_SOURCE_DIR) / "data"; }

// A file that cannot be opened gives an empty vector, so callers notice it by size.
std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PictureFile readPictureFile(const std::vector<uint8_t>& bytes) {
    PictureFile file;
    // Low byte first: 0x40, 0x01 gives 320. There is no bounds check, so each use must follow a
    // length test.
    auto word = [&](std::size_t at) { return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8; };
    if (bytes.size() < 7 || bytes[0] != 0xFD) {
        file.problem = "no 7-byte header starting with 0xFD";
        return file;
    }
    const std::size_t end = 7 + word(5);
    if (end != bytes.size()) {
        file.problem = "header length " + std::to_string(word(5)) + " but " +
                       std::to_string(bytes.size() - 7) + " data bytes";
        return file;
    }
    std::size_t at = 7;
    while (at < end) {
        if (at + 4 > end) {
            file.problem = "an image header runs past the data";
            return file;
        }
        PictureImage image;
        if (word(at) % 8 != 0) {
            file.problem = "a width word that is not a multiple of 8";
            return file;
        }
        image.width = int(word(at) / 8);
        image.height = int(word(at + 2));
        // Never below 4, even for an empty image, so the walk always advances.
        const std::size_t size = 4 + std::size_t(image.width) * image.height;
        if (at + size > end) {
            file.problem = "image " + std::to_string(file.images.size() + 1) + " runs past the data";
            return file;
        }
        image.pixels.assign(bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + size));
        file.images.push_back(std::move(image));
        // A 5 by 3 image takes 4 + 15 = 19 bytes and the next starts 20 further on. If the final
        // padding byte is missing, `at` ends at end + 1, which the check after the loop reports.
        at += size + size % 2;
    }
    if (at != end) file.problem = "the last image's padding runs past the data";
    return file;
}

PaletteColours readPaletteColours(const std::filesystem::path& path) {
    const auto bytes = readBytes(path);
    PaletteColours colours{};
    // An entry needs its first three bytes: 10 bytes give two colours.
    for (std::size_t i = 0; i < 256 && 4 * i + 2 < bytes.size(); ++i)
        colours[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]};
    return colours;
}

int luminance(const Colour& colour) { return 30 * colour.red + 59 * colour.green + 11 * colour.blue; }

int distance(const Colour& a, const Colour& b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    // The root is cut to a whole number, so 19.9 counts as 19 and falls below kAlike.
    return int(std::sqrt(double(dr * dr + dg * dg + db * db)));
}

std::vector<std::string> tileFileNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shippedDataDir()))
        if (entry.path().extension() == ".PUT") names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace volmark::testing
