// compile_assets: turns the readable sources in assets/ into the game's data
// files.
//
//   compile_assets <assets dir> <output dir>
//
// Sources, all plain text (the formats are described in assets/README.md):
//   palette.txt         -> normal.pal and bright.pal
//   settings.txt        -> options.cfg and delay.cfg
//   <NAME>.txt, where NAME ends in .gfx or .put -> the image file NAME
// Other files in the assets directory are not sources and are skipped; a
// .txt file of any other name is an error, so a misnamed source cannot be
// silently left out.
//
// Everything is computed in integer arithmetic, so the output is the same
// byte for byte on every machine and compiler: the shipped data/ is checked
// against a fresh compile.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ascii.hpp"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Source text and errors

struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SourceLine {
    int number;
    std::string text;
};

struct Source {
    std::string name;
    std::vector<SourceLine> lines;

    [[noreturn]] void fail(int line, const std::string& message) const {
        throw CompileError(name + ":" + std::to_string(line) + ": " + message);
    }
};

Source readSource(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CompileError(path.string() + ": cannot open");
    Source source{path.filename().string(), {}};
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        source.lines.push_back({number, text});
    }
    return source;
}

std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string token; in >> token;) result.push_back(token);
    return result;
}

bool isBlankOrComment(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string::npos || text[first] == '#';
}

// Drops a trailing "# ..." comment from a command line.
std::string withoutComment(const std::string& text) {
    return text.substr(0, text.find('#'));
}

// A whole decimal integer, optionally signed; nothing else on the token.
std::optional<long long> parseInteger(const std::string& token) {
    if (token.empty() || token.size() > 12) return std::nullopt;
    std::size_t i = (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (i == token.size()) return std::nullopt;
    long long value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') return std::nullopt;
        value = value * 10 + (token[i] - '0');
    }
    return token[0] == '-' ? -value : value;
}

// A fraction from 0 to 1 written with up to three decimals ("0.75", "1"),
// returned in thousandths, so that no floating point enters the output.
std::optional<int> parseThousandths(const std::string& token) {
    const auto dot = token.find('.');
    const std::string whole = token.substr(0, dot);
    std::string decimals = dot == std::string::npos ? "" : token.substr(dot + 1);
    if (whole.size() != 1 || decimals.size() > 3) return std::nullopt;
    for (char c : whole + decimals)
        if (c < '0' || c > '9') return std::nullopt;
    decimals.resize(3, '0');
    const int value = std::stoi(whole) * 1000 + std::stoi(decimals);
    if (value > 1000) return std::nullopt;
    return value;
}

// Integer square root: the largest r with r * r <= n.
uint64_t isqrt(uint64_t n) {
    uint64_t r = 0;
    for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (n >= r + bit) {
            n -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

// ---------------------------------------------------------------------------
// Palettes

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

using Palette = std::array<Rgb, 256>;

// Component k of a colour, 0 red, 1 green, 2 blue.
int& component(Rgb& colour, int k) { return k == 0 ? colour.red : k == 1 ? colour.green : colour.blue; }

// Fills the entries strictly between two given entries by linear
// interpolation, rounding to the nearest component.
void interpolate(Palette& palette, int from, int to) {
    const int steps = to - from;
    for (int i = from + 1; i < to; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int a = component(palette[from], k);
            const int b = component(palette[to], k);
            const int scaled = a * (to - i) + b * (i - from);  // never negative
            component(palette[i], k) = (scaled * 2 + steps) / (steps * 2);
        }
    }
}

// The bright rule: c + (sqrt(63 c) - c) * percent / 100, rounded. Worked in
// units of 1/64 so that the square root is exact integer arithmetic.
int brighten(int c, int percent) {
    const long long root64 = static_cast<long long>(isqrt(uint64_t(63) * c * 64 * 64));
    const long long value64 = c * 64LL * 100 + (root64 - c * 64LL) * percent;  // in 1/6400
    return static_cast<int>(std::min<long long>(63, (value64 + 3200) / 6400));
}

// The compiled files by name. Nothing is written until every source has
// compiled, so a broken source never leaves a half-updated data directory.
using Outputs = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> paletteBytes(const Palette& palette) {
    std::vector<uint8_t> bytes;
    for (const Rgb& c : palette) {
        bytes.push_back(static_cast<uint8_t>(c.red));
        bytes.push_back(static_cast<uint8_t>(c.green));
        bytes.push_back(static_cast<uint8_t>(c.blue));
        bytes.push_back(0);
    }
    return bytes;
}

void compilePalettes(const Source& source, Outputs& outputs) {
    Palette palette{};
    std::array<bool, 256> given{};
    std::optional<int> brightPercent;
    int lastIndex = -1;
    int pendingFrom = -1;  // the entry before a "~", waiting for the entry after it
    int pendingLine = 0;

    for (const auto& [number, text] : source.lines) {
        if (isBlankOrComment(text)) continue;
        const auto words = tokens(withoutComment(text));
        if (words.size() == 1 && words[0] == "~") {
            if (lastIndex < 0) source.fail(number, "\"~\" needs an entry above it");
            pendingFrom = lastIndex;
            pendingLine = number;
            continue;
        }
        if (words.size() == 2 && words[0] == "bright") {
            const auto percent = parseInteger(words[1]);
            if (!percent || *percent < 0 || *percent > 100)
                source.fail(number, "bright takes a percentage from 0 to 100");
            brightPercent = static_cast<int>(*percent);
            continue;
        }
        if (words.size() != 4) source.fail(number, "expected: <index> <red> <green> <blue>");
        std::array<long long, 4> v{};
        for (int k = 0; k < 4; ++k) {
            const auto parsed = parseInteger(words[k]);
            if (!parsed) source.fail(number, "not a number: " + words[k]);
            v[k] = *parsed;
        }
        if (v[0] < 0 || v[0] > 255) source.fail(number, "index outside 0-255");
        for (int k = 1; k < 4; ++k)
            if (v[k] < 0 || v[k] > 63) source.fail(number, "component outside 0-63");
        const int index = static_cast<int>(v[0]);
        if (given[index]) source.fail(number, "index " + std::to_string(index) + " given twice");
        palette[index] = {int(v[1]), int(v[2]), int(v[3])};
        given[index] = true;
        if (pendingFrom >= 0) {
            if (index <= pendingFrom + 1) source.fail(number, "nothing to interpolate before this entry");
            for (int i = pendingFrom + 1; i < index; ++i) {
                if (given[i]) source.fail(number, "interpolated index " + std::to_string(i) + " also given");
                given[i] = true;
            }
            interpolate(palette, pendingFrom, index);
            pendingFrom = -1;
        }
        lastIndex = index;
    }
    if (pendingFrom >= 0) source.fail(pendingLine, "\"~\" needs an entry below it");
    for (int i = 0; i < 256; ++i)
        if (!given[i]) source.fail(0, "palette index " + std::to_string(i) + " is not given");
    if (!brightPercent) source.fail(0, "the bright rule is missing");

    Palette bright = palette;
    for (Rgb& c : bright)
        for (int k = 0; k < 3; ++k) component(c, k) = brighten(component(c, k), *brightPercent);

    outputs["normal.pal"] = paletteBytes(palette);
    outputs["bright.pal"] = paletteBytes(bright);
}

// ---------------------------------------------------------------------------
// Settings files

// A number as the game writes it: a sign character (space or '-'), the
// digits, one space.
std::string integerText(long long value) {
    return std::string(value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

void compileSettings(const Source& source, Outputs& outputs, const std::set<std::string>& tileFiles) {
    const std::vector<std::string> numeric = {"terrainType", "groundColour", "backgroundColour",
                                              "projectileColour", "surfaceColour", "delayScale"};
    std::map<std::string, long long> numbers;
    std::optional<std::string> tileFile;
    for (const auto& [number, text] : source.lines) {
        if (isBlankOrComment(text)) continue;
        const auto words = tokens(withoutComment(text));
        if (words.size() != 2) source.fail(number, "expected: <setting> <value>");
        if (words[0] == "tileFile") {
            if (tileFile) source.fail(number, "tileFile given twice");
            if (!tileFiles.count(words[1]))
                source.fail(number, "tileFile " + words[1] + " is not a compiled .put file");
            tileFile = words[1];
            continue;
        }
        if (std::find(numeric.begin(), numeric.end(), words[0]) == numeric.end())
            source.fail(number, "unknown setting " + words[0]);
        if (numbers.count(words[0])) source.fail(number, words[0] + " given twice");
        const auto value = parseInteger(words[1]);
        const long long limit = words[0] == "delayScale" ? 2147483647LL : 32767LL;
        if (!value || *value > limit || *value < -limit - 1)
            source.fail(number, words[0] + " needs a whole number that fits its width");
        numbers[words[0]] = *value;
    }
    for (const auto& name : numeric)
        if (!numbers.count(name)) source.fail(0, "setting " + name + " is missing");
    if (!tileFile) source.fail(0, "setting tileFile is missing");

    const std::string options = integerText(numbers["terrainType"]) + "," +
                                integerText(numbers["groundColour"]) + "," +
                                integerText(numbers["backgroundColour"]) + "," + *tileFile + "," +
                                integerText(numbers["projectileColour"]) + "," +
                                integerText(numbers["surfaceColour"]) + "\r\n";
    const std::string delay = integerText(numbers["delayScale"]) + "\r\n";
    outputs["options.cfg"] = {options.begin(), options.end()};
    outputs["delay.cfg"] = {delay.begin(), delay.end()};
}

// ---------------------------------------------------------------------------
// Images

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // row by row, one palette index each
};

// Deterministic pseudo-random numbers (splitmix64).
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E5ULL) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// A scalar field over the tile, one value per pixel.
using Field = std::vector<long long>;

// Periodic value noise: a lattice of cellsX by cellsY random values that
// wraps around, so the field repeats exactly with the tile's size, smoothly
// interpolated; each further octave doubles the lattice and halves the weight.
Field valueNoise(int width, int height, uint64_t seed, int cellsX, int cellsY, int octaves) {
    Field field(std::size_t(width) * height, 0);
    for (int octave = 0; octave < octaves; ++octave) {
        const int cx = cellsX << octave, cy = cellsY << octave;
        const long long weight = 1LL << (octaves - 1 - octave);
        Random random(seed * 131 + octave);
        std::vector<long long> lattice(std::size_t(cx) * cy);
        for (auto& v : lattice) v = random.below(65536);
        auto at = [&](int i, int j) { return lattice[std::size_t(j % cy) * cx + (i % cx)]; };
        // Smoothstep of a fraction f in 0..64, result in 0..4096.
        auto smooth = [](long long f) { return (3 * f * f * 64 - 2 * f * f * f) / 64; };
        for (int y = 0; y < height; ++y) {
            const long long v = static_cast<long long>(y) * cy * 64 / height;
            const int j = static_cast<int>(v / 64);
            const long long sy = smooth(v % 64);
            for (int x = 0; x < width; ++x) {
                const long long u = static_cast<long long>(x) * cx * 64 / width;
                const int i = static_cast<int>(u / 64);
                const long long sx = smooth(u % 64);
                const long long top = at(i, j) * (4096 - sx) + at(i + 1, j) * sx;
                const long long bottom = at(i, j + 1) * (4096 - sx) + at(i + 1, j + 1) * sx;
                field[std::size_t(y) * width + x] += (top * (4096 - sy) + bottom * sy) / 4096 * weight;
            }
        }
    }
    return field;
}

constexpr long long kLevels = 4096;  // an equalised field runs from 0 to kLevels - 1

// Replaces every value by its rank, scaled to 0..kLevels-1: each level then
// covers the same share of the tile, so thresholds and colour ladders mean
// "this fraction of the area". Ties are broken by position.
void equalise(Field& field) {
    std::vector<std::size_t> order(field.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return field[a] < field[b]; });
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        field[order[rank]] = static_cast<long long>(rank) * kLevels / static_cast<long long>(order.size());
}

// The 4x4 ordered-dither matrix, values 0..15; its period divides the tile
// size, so dithering keeps the tile seamless.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct StepOptions {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
};

class TileBuilder {
public:
    TileBuilder(const Source& source, int width, int height) : source_(source) {
        image_.width = width;
        image_.height = height;
        image_.pixels.assign(std::size_t(width) * height, 0);
    }

    void step(int line, const std::vector<std::string>& words) {
        line_ = line;
        options_ = {};
        for (std::size_t k = 2; k < words.size(); ++k) {
            const auto eq = words[k].find('=');
            if (eq == std::string::npos) options_.flags.insert(words[k]);
            else options_.values[words[k].substr(0, eq)] = words[k].substr(eq + 1);
        }
        if (words[0] == "paint") paint(words.size() > 1 ? words[1] : "");
        else if (words[0] == "specks") specks();
        else source_.fail(line, "unknown tile step " + words[0]);
    }

    // Every tile pixel is painted: colour 0 would show as black, since
    // nothing in a tile is transparent.
    Image finish(int endLine) {
        if (std::count(image_.pixels.begin(), image_.pixels.end(), 0) != 0)
            source_.fail(endLine, "the tile leaves pixels unpainted (colour 0)");
        return image_;
    }

private:
    std::string take(const std::string& key, const std::string& fallback = "") {
        const auto it = options_.values.find(key);
        if (it == options_.values.end()) {
            if (fallback.empty()) source_.fail(line_, "missing " + key + "=");
            return fallback;
        }
        std::string value = it->second;
        options_.values.erase(it);
        return value;
    }
    long long takeInteger(const std::string& key, const std::string& fallback, long long lo, long long hi) {
        const auto value = parseInteger(take(key, fallback));
        if (!value || *value < lo || *value > hi)
            source_.fail(line_, key + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return *value;
    }
    int takeFraction(const std::string& key, const std::string& fallback) {
        const auto value = parseThousandths(take(key, fallback));
        if (!value) source_.fail(line_, key + " needs a fraction from 0 to 1");
        return *value;
    }
    std::pair<int, int> takePair(const std::string& key, const std::string& fallback) {
        const std::string text = take(key, fallback);
        const auto x = text.find('x');
        const auto a = parseInteger(text.substr(0, x));
        const auto b = x == std::string::npos ? std::nullopt : parseInteger(text.substr(x + 1));
        if (!a || !b || *a < 0 || *b < 0 || *a > 64 || *b > 64)
            source_.fail(line_, key + " needs two whole numbers 0-64 written AxB");
        return {int(*a), int(*b)};
    }
    std::vector<uint8_t> takeColours() {
        std::vector<uint8_t> colours;
        std::stringstream list(take("colours"));
        for (std::string item; std::getline(list, item, ',');) {
            const auto value = parseInteger(item);
            if (!value || *value < 1 || *value > 255) source_.fail(line_, "colours are palette indices 1-255");
            colours.push_back(static_cast<uint8_t>(*value));
        }
        if (colours.empty()) source_.fail(line_, "colours= lists no colour");
        return colours;
    }
    void checkAllUsed() {
        for (const auto& [key, value] : options_.values) source_.fail(line_, "unknown option " + key + "=");
        for (const auto& flag : options_.flags) source_.fail(line_, "unknown option " + flag);
    }

    Field noiseField() {
        const long long seed = takeInteger("seed", "1", 0, 1000000);
        const auto [cx, cy] = takePair("cells", "4x4");
        const long long octaves = takeInteger("octaves", "1", 1, 5);
        if (cx < 1 || cy < 1) source_.fail(line_, "cells needs at least one cell each way");
        return valueNoise(image_.width, image_.height, seed, cx, cy, int(octaves));
    }

    // Bands along the direction given by waves=AxB (A periods across, B down
    // the tile), shifted by noise warp=W of a period: a triangle wave, which
    // after equalisation orders the pixels exactly as a sine would.
    Field rippleField() {
        const auto [wx, wy] = takePair("waves", "0x4");
        const int warp = takeFraction("warp", "0");
        Field noise = noiseField();
        equalise(noise);
        Field field(noise.size());
        for (int y = 0; y < image_.height; ++y)
            for (int x = 0; x < image_.width; ++x) {
                const std::size_t p = std::size_t(y) * image_.width + x;
                const long long phase = (static_cast<long long>(wx) * x * kLevels / image_.width +
                                         static_cast<long long>(wy) * y * kLevels / image_.height +
                                         noise[p] * warp / 1000) % kLevels;
                field[p] = kLevels - std::abs(2 * phase - kLevels);
            }
        return field;
    }

    // paint <noise|ripple> ...: maps an equalised field onto a ladder of
    // colours with ordered dithering; with above=T only the part of the tile
    // above the T-th fraction is painted (the ladder then spans that part).
    // "ridge" folds the field around its middle first, which turns it into
    // thin winding lines (cracks, veins).
    void paint(const std::string& kind) {
        Field field;
        if (kind == "noise") field = noiseField();
        else if (kind == "ripple") field = rippleField();
        else source_.fail(line_, "paint needs a field: noise or ripple");
        equalise(field);
        if (options_.flags.erase("ridge")) {
            for (auto& v : field) v = kLevels - 1 - std::abs(2 * v - (kLevels - 1));
            equalise(field);
        }
        const long long threshold = takeFraction("above", "0") * kLevels / 1000;
        const long long dither = takeFraction("dither", "1");
        const std::vector<uint8_t> colours = takeColours();
        checkAllUsed();
        const long long n = static_cast<long long>(colours.size());
        for (int y = 0; y < image_.height; ++y)
            for (int x = 0; x < image_.width; ++x) {
                const std::size_t p = std::size_t(y) * image_.width + x;
                if (field[p] < threshold) continue;
                // Position on the ladder in 1/32 of a step, nudged by the dither.
                const long long pos = (field[p] - threshold) * n * 32 / (kLevels - threshold) +
                                      (2 * kBayer[y & 3][x & 3] - 15) * dither / 1000;
                const long long index = std::clamp<long long>(pos >= 0 ? pos / 32 : -1, 0, n - 1);
                image_.pixels[p] = colours[std::size_t(index)];
            }
    }

    // specks: scattered dots (size=1) or 2x2 grains (size=2) in colours
    // picked at random; density is the share of the tile they cover. Grains
    // wrap around the edges, so the tile stays seamless.
    void specks() {
        Random random(static_cast<uint64_t>(takeInteger("seed", "1", 0, 1000000)) * 7919 + 17);
        const int density = takeFraction("density", "0.01");
        const int size = static_cast<int>(takeInteger("size", "1", 1, 2));
        const std::vector<uint8_t> colours = takeColours();
        checkAllUsed();
        const long long area = static_cast<long long>(image_.width) * image_.height;
        const long long count = area * density / 1000 / (size * size);
        for (long long k = 0; k < count; ++k) {
            const int x = random.below(image_.width), y = random.below(image_.height);
            for (int dy = 0; dy < size; ++dy)
                for (int dx = 0; dx < size; ++dx) {
                    // In a grain, the top-left dot takes the first colour
                    // (a highlight), the others the rest of the list.
                    const bool lit = dx == 0 && dy == 0;
                    const uint8_t colour = (size == 1 || colours.size() == 1)
                                               ? colours[std::size_t(random.below(int(colours.size())))]
                                           : lit ? colours[0]
                                                 : colours[1 + std::size_t(random.below(int(colours.size()) - 1))];
                    const int px = (x + dx) % image_.width, py = (y + dy) % image_.height;
                    image_.pixels[std::size_t(py) * image_.width + px] = colour;
                }
        }
    }

    const Source& source_;
    Image image_;
    int line_ = 0;
    StepOptions options_;
};

std::pair<int, int> imageSize(const Source& source, int line, const std::vector<std::string>& words) {
    if (words.size() != 3) source.fail(line, "expected: " + words[0] + " <width> <height>");
    const auto w = parseInteger(words[1]), h = parseInteger(words[2]);
    if (!w || !h || *w < 1 || *h < 1 || *w > 320 || *h > 200)
        source.fail(line, "image sizes run from 1x1 to 320x200");
    if (4 + *w * *h > 32767) source.fail(line, "an image holds at most 32763 pixels");
    return {int(*w), int(*h)};
}

// Reads an image source: a sequence of
//   legend <char> <index> [words]   maps an art character to a palette index
//   image <width> <height>          followed by <height> rows of art
//   tile <width> <height>           followed by paint/specks steps and "end"
std::vector<Image> readImages(const Source& source) {
    std::vector<Image> images;
    std::map<char, uint8_t> legend;
    const auto& lines = source.lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& [number, text] = lines[k];
        if (isBlankOrComment(text)) continue;
        // A legend's character may itself be '#', so only other lines lose
        // their trailing comments.
        auto words = tokens(text);
        if (words[0] != "legend") words = tokens(withoutComment(text));
        if (words.empty()) continue;
        if (words[0] == "legend") {
            const auto value = words.size() >= 3 ? parseInteger(words[2]) : std::nullopt;
            if (words.size() < 3 || words[1].size() != 1 || !value || *value < 0 || *value > 255)
                source.fail(number, "expected: legend <one character> <palette index 0-255> [description]");
            legend[words[1][0]] = static_cast<uint8_t>(*value);
        } else if (words[0] == "image") {
            const auto [w, h] = imageSize(source, number, words);
            Image image{w, h, {}};
            for (int row = 0; row < h; ++row) {
                if (++k >= lines.size()) source.fail(number, "the image has fewer rows than its height");
                const auto& art = lines[k];
                if (int(art.text.size()) != w)
                    source.fail(art.number, "an art row must be exactly " + std::to_string(w) + " characters");
                for (char c : art.text) {
                    const auto it = legend.find(c);
                    if (it == legend.end()) source.fail(art.number, std::string("no legend for '") + c + "'");
                    image.pixels.push_back(it->second);
                }
            }
            images.push_back(std::move(image));
        } else if (words[0] == "tile") {
            const auto [w, h] = imageSize(source, number, words);
            TileBuilder builder(source, w, h);
            int endLine = 0;
            while (endLine == 0 && ++k < lines.size()) {
                const auto& step = lines[k];
                if (isBlankOrComment(step.text)) continue;
                const auto stepWords = tokens(withoutComment(step.text));
                if (stepWords[0] == "end") endLine = step.number;
                else builder.step(step.number, stepWords);
            }
            if (endLine == 0) source.fail(number, "the tile has no \"end\"");
            images.push_back(builder.finish(endLine));
        } else {
            source.fail(number, "expected legend, image or tile");
        }
    }
    if (images.empty()) source.fail(0, "no images");
    if (images.size() > 1000) source.fail(0, "a file holds at most 1000 images");
    return images;
}

void putWord(std::vector<uint8_t>& bytes, unsigned value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// The image file: id byte 0xFD, segment and offset words (not used by the
// game, written as 0), the data length L, then the images back to back, each
// width * 8, height, pixels, padded to an even length.
std::vector<uint8_t> imageFileBytes(const Source& source, const std::vector<Image>& images) {
    std::vector<uint8_t> data;
    for (const Image& image : images) {
        putWord(data, unsigned(image.width) * 8);
        putWord(data, unsigned(image.height));
        data.insert(data.end(), image.pixels.begin(), image.pixels.end());
        if (data.size() % 2) data.push_back(0);
    }
    if (data.size() > 2 * 32767) source.fail(0, "the images exceed a bank's 32767 words");
    std::vector<uint8_t> bytes = {0xFD};
    putWord(bytes, 0);
    putWord(bytes, 0);
    putWord(bytes, unsigned(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// ---------------------------------------------------------------------------

bool endsWith(const std::string& text, const std::string& tail) { return volmark::endsWithIgnoringCase(text, tail); }

void compileAll(const fs::path& assetsDir, const fs::path& outDir) {
    if (!fs::is_directory(assetsDir)) throw CompileError(assetsDir.string() + ": not a directory");
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(assetsDir))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());

    Outputs outputs;
    std::set<std::string> tileFiles;
    std::optional<fs::path> palette, settings;
    for (const fs::path& path : sources) {
        const std::string name = path.filename().string();
        const std::string target = name.substr(0, name.size() - 4);
        if (name == "palette.txt") palette = path;
        else if (name == "settings.txt") settings = path;
        else if (endsWith(target, ".gfx") || endsWith(target, ".put")) {
            const Source source = readSource(path);
            outputs[target] = imageFileBytes(source, readImages(source));
            if (endsWith(target, ".put")) tileFiles.insert(target);
        } else {
            throw CompileError(name + ": not a known source (palette.txt, settings.txt, *.gfx.txt, *.put.txt)");
        }
    }
    if (!palette) throw CompileError("palette.txt is missing");
    if (!settings) throw CompileError("settings.txt is missing");
    compilePalettes(readSource(*palette), outputs);
    compileSettings(readSource(*settings), outputs, tileFiles);

    fs::create_directories(outDir);
    for (const auto& [name, bytes] : outputs) {
        std::ofstream out(outDir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw CompileError((outDir / name).string() + ": cannot write");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: compile_assets <assets dir> <output dir>\n";
        return 2;
    }
    try {
        compileAll(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "compile_assets: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
