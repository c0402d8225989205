#pragma once
// The two sums a replay uses: FNV-1a 64 to recognise the same bytes again
// (frames, console lines, data files) and CRC-32 to catch a damaged record.

#include <cstdint>
#include <string_view>

#include "platform/default_colours.hpp"
#include "platform/picture.hpp"

namespace volmark::replay {

constexpr uint64_t fnvOffset = 14695981039346656037ull;

// FNV-1a 64, continued from `hash` so that several blocks make one digest.
uint64_t fnv1a(std::string_view bytes, uint64_t hash = fnvOffset);
uint64_t fnv1a(const uint8_t* bytes, std::size_t count, uint64_t hash = fnvOffset);

// What a player sees of a shown page: its bytes (as 8-byte words), then the
// palette in effect.
uint64_t frameDigest(PictureView pixels, const Palette& palette);

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320).
uint32_t crc32(std::string_view bytes);

}  // namespace volmark::replay
