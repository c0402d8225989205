// Room codes: 64 bits in four groups of four letters, read back from what a
// player may type, and drawn afresh from the secure source each time.

#include "relay/room_codes.hpp"

#include <gtest/gtest.h>

#include <set>

namespace volmark::relay {
namespace {

TEST(RoomCodes, WrittenInGroupsAndReadBackAsTyped) {
    const std::array<uint8_t, 8> bits{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    const std::string code = formatCode(bits);
    EXPECT_EQ(code, "bcdf-ghjk-mnpr-stvz");
    for (const char* typed : {"bcdf-ghjk-mnpr-stvz", "BCDFGHJKMNPRSTVZ", " bcdf ghjk mnpr stvz "}) {
        EXPECT_EQ(normalizeCode(typed), code) << typed;
    }
    for (const char* typed : {"", "bcdf-ghjk-mnpr-stv", "bcdf-ghjk-mnpr-stvzb", "bcdf-ghjk-mnpr-stva"}) {
        EXPECT_EQ(normalizeCode(typed), "") << typed;
    }
}

TEST(RoomCodes, FreshCodesDiffer) {
    std::set<std::string> codes;
    for (int i = 0; i < 64; ++i) {
        const std::string code = newRoomCode();
        EXPECT_EQ(normalizeCode(code), code);
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 64u);
}

}  // namespace
}  // namespace volmark::relay
