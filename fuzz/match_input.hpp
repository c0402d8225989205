#pragma once
// The input format of the match-start fuzz target, read by the target and
// written by the seed generator:
//
//   byte 0     number of players - 2 (taken modulo 5: 2 to 6 players)
//   byte 1     the firing player (modulo the number of players)
//   byte 2     the shot's angle / 2 (modulo 91: 0 to 180 degrees)
//   bytes 3-4  the shot's power, little-endian (modulo 321)
//   then       the random draws, two bytes each (little-endian v: v / 65536),
//              up to the first separator
//   then       the data files in fileNames order, each after a separator;
//              a file the input does not reach is absent from the data
//              directory.
//
// A separator rather than length prefixes, so that the fuzzer's insertions
// and deletions inside one file leave the others where they were.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace volmark::fuzz {

inline constexpr std::string_view fileSeparator = "\n=volmark-file=\n";

// The tile file always has this name; the options file chooses whether the
// match uses it or names another file.
inline constexpr std::string_view tileFileName = "TILE.PUT";

inline constexpr std::array<std::string_view, 6> fileNames{"options.cfg", "1.gfx", "2.gfx",
                                                           "3.gfx",       "4.gfx", tileFileName};

inline constexpr std::size_t fixedBytes = 5;

struct MatchInput {
    int players = 2;       // 2 to 6
    int shooter = 0;       // 0 to players - 1
    int16_t angle = 0;     // even, 0 to 180
    int16_t power = 0;     // 0 to 320
    std::vector<float> draws;
    std::array<std::optional<std::string>, fileNames.size()> files;
};

inline MatchInput decodeMatchInput(const uint8_t* data, std::size_t size) {
    MatchInput input;
    auto byte = [&](std::size_t i) { return i < size ? data[i] : uint8_t{0}; };
    input.players = 2 + byte(0) % 5;
    input.shooter = byte(1) % input.players;
    input.angle = static_cast<int16_t>(2 * (byte(2) % 91));
    input.power = static_cast<int16_t>((byte(3) | byte(4) << 8) % 321);

    std::string_view rest;
    if (size > fixedBytes) {
        rest = std::string_view(reinterpret_cast<const char*>(data) + fixedBytes, size - fixedBytes);
    }
    std::size_t end = rest.find(fileSeparator);
    std::string_view draws = rest.substr(0, end);
    for (std::size_t i = 0; i + 1 < draws.size(); i += 2) {
        auto low = static_cast<uint8_t>(draws[i]), high = static_cast<uint8_t>(draws[i + 1]);
        input.draws.push_back(static_cast<float>(low | high << 8) / 65536.0f);
    }
    for (auto& file : input.files) {
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + fileSeparator.size());
        end = rest.find(fileSeparator);
        file = std::string(rest.substr(0, end));
    }
    return input;
}

inline std::string encodeMatchInput(const MatchInput& input) {
    std::string bytes;
    bytes += static_cast<char>(input.players - 2);
    bytes += static_cast<char>(input.shooter);
    bytes += static_cast<char>(input.angle / 2);
    bytes += static_cast<char>(input.power & 0xFF);
    bytes += static_cast<char>(input.power >> 8);
    for (float draw : input.draws) {
        double scaled = static_cast<double>(draw) * 65536.0 + 0.5;
        auto v = static_cast<uint16_t>(scaled > 65535.0 ? 65535.0 : scaled);
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    for (const auto& file : input.files) {
        if (!file) {
            break;
        }
        bytes += fileSeparator;
        bytes += *file;
    }
    return bytes;
}

}  // namespace volmark::fuzz
