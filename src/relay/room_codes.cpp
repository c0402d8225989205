/*
 * Turns 64 bits into a room code and typed text back into the same form; both ways end in
 * formatCode, so equal bits give equal strings.
 */
#include "relay/room_codes.hpp"

#include "platform/network/secure_random.hpp"

namespace volmark::relay {

namespace {

constexpr std::string_view alphabet = "bcdfghjkmnprstvz";
constexpr std::size_t letters = 16;

}  // namespace

std::string formatCode(const std::array<uint8_t, 8>& bits) {
    std::string code;
    for (std::size_t i = 0; i < letters; ++i) {
        if (i > 0 && i % 4 == 0) code += '-';
        // Two letters per byte, the high half first: 0x1F gives "cz".
        const uint8_t byte = bits[i / 2];
        code += alphabet[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
    }
    return code;
}

std::string newRoomCode() { return formatCode(network::secureRandom64()); }

std::string normalizeCode(std::string_view typed) {
    std::array<uint8_t, 8> bits{};
    std::size_t count = 0;
    for (char c : typed) {
        if (c == '-' || c == ' ') continue;
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const std::size_t value = alphabet.find(lower);
        // A seventeenth letter is refused here, before it could be written past the end of bits;
        // too few letters give an empty result at the end.
        if (value == std::string_view::npos || count == letters) return {};
        bits[count / 2] |= static_cast<uint8_t>(count % 2 == 0 ? value << 4 : value);
        ++count;
    }
    return count == letters ? formatCode(bits) : std::string{};
}

}  // namespace volmark::relay
