#pragma once
// The two sums a replay uses: FNV-1a 64 (platform/backend/fnv1a.hpp) to recognise
// the same bytes again (frames, console lines, data files) and CRC-32 to
// catch a damaged record.

#include <cstdint>
#include <string_view>

#include "platform/backend/default_colours.hpp"
#include "platform/backend/fnv1a.hpp"
#include "platform/picture.hpp"

namespace volmark::replay {

// What a player sees of a shown page: its bytes (as 8-byte words), then the
// palette in effect.
uint64_t frameDigest(PictureView pixels, const Palette& palette);

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320).
uint32_t crc32(std::string_view bytes);

}  // namespace volmark::replay
