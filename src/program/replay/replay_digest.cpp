#include "program/replay/replay_digest.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace volmark::replay {

namespace {

constexpr std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crcEntries = crcTable();

}  // namespace

uint64_t frameDigest(PictureView pixels, const Palette& palette) {
    // FNV-1a over the picture's 8-byte words rather than its bytes: eight
    // times fewer multiplications, so every shown page costs a recording or
    // a check only some microseconds. Each step is a bijection of the state,
    // so two pictures that differ in one word always differ in digest.
    static_assert(pictureBytes % 8 == 0);
    uint64_t hash = fnvOffset;
    for (std::size_t at = 0; at < pixels.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, pixels.data() + at, 8);
        if constexpr (std::endian::native == std::endian::big) {
            // The words are read little endian on every machine, so a
            // replay verifies wherever it was recorded.
            uint64_t swapped = 0;
            for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xFF) << (8 * (7 - i));
            word = swapped;
        }
        hash = fnv1aStep(hash, word);
    }
    for (const Rgb6& entry : palette) {
        const uint8_t rgb[3] = {entry.red, entry.green, entry.blue};
        hash = fnv1a(rgb, 3, hash);
    }
    return hash;
}

uint32_t crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (char byte : bytes) {
        c = crcEntries[(c ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

}  // namespace volmark::replay
