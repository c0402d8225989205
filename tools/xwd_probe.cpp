// xwd_probe: reads a screenshot in X window dump format (from `xwd`) for the
// real-display tests.
//
//   xwd_probe colours SHOT.xwd
//       every colour in the shot as "rrggbb count", most frequent first.
//   xwd_probe picture SHOT.xwd PALETTE.pal X0 Y0 X1 Y1 TEXT...
//       finds the 320x200 picture in the shot (the largest centred 4:3
//       rectangle, as the game shows it full screen), draws the expected
//       picture (colour 0 with the given texts on it) from the font's glyph
//       bits, and compares every picture pixel from (X0, Y0) to (X1, Y1):
//       each must show its palette entry widened from 6 to 8 bits as
//       (c << 2) | (c >> 4). A TEXT is "big:X:Y:COLOUR:XSCALE:YSCALE:STRING"
//       (the big text renderer, each dot a box) or "plain:X:Y:COLOUR:STRING".
//       Exit status 0 when every pixel matches, 1 otherwise.
//   xwd_probe rect SHOT.xwd
//       where the 320x200 picture lies in the shot, as WIDTHxHEIGHT+LEFT+TOP
//       (the geometry ImageMagick's -crop takes).
// Usage and file errors give exit status 2.

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/font.hpp"

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel
    uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

uint32_t bigEndian32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

std::vector<uint8_t> readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int maskShift(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A true-colour ZPixmap dump of 24 or 32 bits per pixel, the kind an X
// server of depth 24 gives.
Shot readShot(const std::string& name) {
    std::vector<uint8_t> bytes = readFile(name);
    if (bytes.size() < 100) throw std::runtime_error(name + ": too short for a window dump");
    auto field = [&](int index) { return bigEndian32(bytes, static_cast<std::size_t>(index) * 4); };
    uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
    uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
    if (field(1) != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)) {
        throw std::runtime_error(name + ": not a 24/32-bit ZPixmap window dump");
    }
    std::size_t start = headerSize + std::size_t{colours} * 12;
    if (bytes.size() < start + std::size_t{bytesPerLine} * height) {
        throw std::runtime_error(name + ": image data cut short");
    }
    Shot shot{static_cast<int>(width), static_cast<int>(height), {}};
    shot.rgb.resize(std::size_t{width} * height);
    const int step = static_cast<int>(bitsPerPixel / 8);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[start + y * bytesPerLine + x * static_cast<uint32_t>(step)];
            uint32_t value = 0;
            for (int i = 0; i < step; ++i) {
                int shift = byteOrder == 0 ? 8 * i : 8 * (step - 1 - i);  // 0: LSB first
                value |= uint32_t{p[i]} << shift;
            }
            uint32_t r = (value & redMask) >> maskShift(redMask);
            uint32_t g = (value & greenMask) >> maskShift(greenMask);
            uint32_t b = (value & blueMask) >> maskShift(blueMask);
            shot.rgb[y * width + x] = (r << 16) | (g << 8) | b;
        }
    }
    return shot;
}

std::array<uint32_t, 256> readPalette(const std::string& name) {
    std::vector<uint8_t> bytes = readFile(name);
    bytes.resize(1024, 0);
    auto widen = [](uint8_t c) { c &= 63; return static_cast<uint32_t>((c << 2) | (c >> 4)); };
    std::array<uint32_t, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        colours[i] = (widen(bytes[4 * i]) << 16) | (widen(bytes[4 * i + 1]) << 8) | widen(bytes[4 * i + 2]);
    }
    return colours;
}

using Picture = std::vector<uint8_t>;  // 320x200 palette indices

void plot(Picture& picture, int x, int y, int colour) {
    if (x >= 0 && x < 320 && y >= 0 && y < 200) {
        picture[static_cast<std::size_t>(y * 320 + x)] = static_cast<uint8_t>(colour);
    }
}

// Text as the game's renderer places it: the k-th character (k from 1) ends
// in column x + 8 * xScale * k; glyph row r is colour + r; with scale 1 the
// plain renderer draws at row y + r, the big one at row y + (r + 1) * yScale.
void drawExpected(Picture& picture, bool big, int x, int y, int colour, int xScale, int yScale,
                  const std::string& text) {
    for (std::size_t k = 1; k <= text.size(); ++k) {
        const auto& glyph = volmark::fontGlyph(static_cast<uint8_t>(text[k - 1]));
        int right = x + 8 * xScale * static_cast<int>(k);
        for (int r = 0; r < 8; ++r) {
            for (int b = 0; b < 8; ++b) {
                if ((glyph[static_cast<std::size_t>(r)] & (1 << b)) == 0) continue;
                int top = big ? y + (r + 1) * yScale : y + r;
                for (int dy = 0; dy < (big ? yScale : 1); ++dy) {
                    for (int dx = 0; dx < xScale; ++dx) {
                        plot(picture, right - b * xScale - dx, top + dy, colour + r);
                    }
                }
            }
        }
    }
}

std::vector<std::string> split(const std::string& item, std::size_t fields) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (parts.size() + 1 < fields) {
        std::size_t colon = item.find(':', at);
        if (colon == std::string::npos) throw std::runtime_error("bad text item: " + item);
        parts.push_back(item.substr(at, colon - at));
        at = colon + 1;
    }
    parts.push_back(item.substr(at));
    return parts;
}

void drawTextItem(Picture& picture, const std::string& item) {
    if (item.rfind("big:", 0) == 0) {
        auto p = split(item, 7);
        drawExpected(picture, true, std::stoi(p[1]), std::stoi(p[2]), std::stoi(p[3]),
                     std::stoi(p[4]), std::stoi(p[5]), p[6]);
    } else if (item.rfind("plain:", 0) == 0) {
        auto p = split(item, 5);
        drawExpected(picture, false, std::stoi(p[1]), std::stoi(p[2]), std::stoi(p[3]), 1, 1, p[4]);
    } else {
        throw std::runtime_error("bad text item: " + item);
    }
}

std::string hex(uint32_t rgb) {
    std::ostringstream out;
    out << std::hex;
    out.width(6);
    out.fill('0');
    out << rgb;
    return out.str();
}

int listColours(const Shot& shot) {
    std::map<uint32_t, long> counts;
    for (uint32_t c : shot.rgb) ++counts[c];
    std::vector<std::pair<uint32_t, long>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second > b.second; });
    for (auto& [colour, count] : sorted) std::cout << hex(colour) << ' ' << count << '\n';
    return 0;
}

int comparePicture(const Shot& shot, const std::array<uint32_t, 256>& palette, int x0, int y0,
                   int x1, int y1, const std::vector<std::string>& items) {
    Picture picture(64000, 0);
    for (const std::string& item : items) drawTextItem(picture, item);
    // The largest centred 4:3 rectangle of the shot.
    int w = shot.width, h = shot.width * 3 / 4;
    if (shot.width * 3 >= shot.height * 4) {
        h = shot.height;
        w = shot.height * 4 / 3;
    }
    int left = (shot.width - w) / 2, top = (shot.height - h) / 2;
    long checked = 0, wrong = 0;
    std::string first;
    for (int y = std::max(0, y0); y <= std::min(199, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(319, x1); ++x) {
            int sx = left + (2 * x + 1) * w / 640, sy = top + (2 * y + 1) * h / 400;
            uint8_t index = picture[static_cast<std::size_t>(y * 320 + x)];
            uint32_t want = palette[index], seen = shot.at(sx, sy);
            ++checked;
            if (seen != want) {
                if (wrong++ == 0) {
                    first = "picture (" + std::to_string(x) + "," + std::to_string(y) + ") shows " +
                            hex(seen) + ", expected " + hex(want) + " (entry " +
                            std::to_string(index) + ")";
                }
            }
        }
    }
    std::cout << "picture at " << left << "," << top << " size " << w << "x" << h << " in "
              << shot.width << "x" << shot.height << ": ";
    if (wrong == 0) {
        std::cout << "all " << checked << " pixels match\n";
        return 0;
    }
    std::cout << wrong << " of " << checked << " pixels differ; first: " << first << '\n';
    return 1;
}

// The same rectangle comparePicture reads the picture from.
std::string pictureRect(const Shot& shot) {
    int w = shot.width, h = shot.width * 3 / 4;
    if (shot.width * 3 >= shot.height * 4) {
        h = shot.height;
        w = shot.height * 4 / 3;
    }
    return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string((shot.width - w) / 2) + "+" +
           std::to_string((shot.height - h) / 2);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 2 && args[0] == "colours") {
            return listColours(readShot(args[1]));
        }
        if (args.size() == 2 && args[0] == "rect") {
            std::cout << pictureRect(readShot(args[1])) << '\n';
            return 0;
        }
        if (args.size() >= 7 && args[0] == "picture") {
            Shot shot = readShot(args[1]);
            auto palette = readPalette(args[2]);
            return comparePicture(shot, palette, std::stoi(args[3]), std::stoi(args[4]),
                                  std::stoi(args[5]), std::stoi(args[6]),
                                  {args.begin() + 7, args.end()});
        }
        std::cerr << "usage: xwd_probe colours SHOT.xwd\n"
                     "       xwd_probe picture SHOT.xwd PALETTE.pal X0 Y0 X1 Y1 TEXT...\n"
                     "       xwd_probe rect SHOT.xwd\n";
    } catch (const std::exception& failure) {
        std::cerr << "xwd_probe: " << failure.what() << '\n';
    }
    return 2;
}
