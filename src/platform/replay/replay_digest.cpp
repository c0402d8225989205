/*
 * Computes checksums: 64-bit FNV-1a, a picture digest built on it, and CRC-32 from a table made at
 * compile time. The FNV functions take the running hash and return the new one, so pieces can be
 * chained as if they were one run of bytes.
 */
#include "platform/replay/replay_digest.hpp"

#include <array>

namespace volmark::replay {

namespace {

constexpr uint64_t fnvPrime = 1099511628211ull;

// Entry n is what eight shift steps make of the byte n, low bit first, so crc32 can take a whole
// byte with one lookup.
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

uint64_t fnv1a(const uint8_t* bytes, std::size_t count, uint64_t hash) {
    for (std::size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * fnvPrime;
    }
    return hash;
}

uint64_t fnv1a(std::string_view bytes, uint64_t hash) {
    return fnv1a(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), hash);
}

uint64_t frameDigest(PictureView pixels, const Palette& palette) {
    uint64_t hash = fnv1a(pixels.data(), pixels.size());
    // The palette continues the hash of the pixels, so the colours count as well as the indexes.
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
    // Empty input gives 0, as the start value and this inversion cancel out.
    return c ^ 0xFFFFFFFFu;
}

}  // namespace volmark::replay
