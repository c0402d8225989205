#pragma once
// A room's codes: 64 random bits written as four groups of four letters
// ("bkzt-hmdr-vcfn-pgsj"), from an alphabet of sixteen consonants, so that
// each letter carries four bits, no code spells a word, and none is mistaken
// for a digit. A player may type a code in capitals, without the dashes or
// with spaces; normalizeCode gives the written form back.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace volmark::relay {

std::string formatCode(const std::array<uint8_t, 8>& bits);
// A code from the system's secure random source.
std::string newRoomCode();
// The written form of what a player typed; empty when it is no code.
std::string normalizeCode(std::string_view typed);

}  // namespace volmark::relay
