// The relay's messages: each kind read back as written, and bytes that are
// no message refused with a reason, never read as something else.

#include "platform/network/relay_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace volmark::network {
namespace {

// Compares encoded bytes, and the variant's index for the kind, so the message structs need no
// equality of their own. A failed ASSERT leaves only this helper, and the caller's loop goes on to
// the next message.
template <typename Message, typename Read>
void expectRoundTrip(const Message& message, Read read) {
    std::string problem;
    const std::string bytes = encode(message);
    auto back = read(bytes, problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(encode(*back), bytes);
    EXPECT_EQ(back->index(), message.index());
}

TEST(RelayProtocol, EveryMessageReadsBackAsWritten) {
    // The Append records hold zero bytes, so their length is given; a plain literal would end at
    // the first zero.
    const std::vector<DeviceMessage> fromDevices = {
        OpenRoom{"VMREPLAY..."}, JoinRoom{false, "bcdf-ghjk", "1.0"}, JoinRoom{true, "mnpr", "1.0"},
        Append{7, std::string("\x0a\x02\x00\x00", 4)}, RequestLead{}, CaughtUp{true}, CaughtUp{false}, Rejoin{},
    };
    for (const DeviceMessage& m : fromDevices) expectRoundTrip(m, readDeviceMessage);
    const std::vector<RelayMessage> fromRelay = {
        Welcome{3, "bcdf", "ghjk"}, LogPiece{1234567, "bytes"}, LeadRequest{2}, LeadRequest{0}, Stale{},
        Closing{"the room closed"}, Members{{1, 2, 300}, 4}, Members{{}, 0},
    };
    for (const RelayMessage& m : fromRelay) expectRoundTrip(m, readRelayMessage);

    // A field that encode left out would be lost without changing the bytes compared above, so the
    // watch flag and the code are also read directly.
    std::string problem;
    auto join = readDeviceMessage(encode(JoinRoom{true, "code", "1.0"}), problem);
    ASSERT_TRUE(join);
    EXPECT_TRUE(std::get<JoinRoom>(*join).watch);
    EXPECT_EQ(std::get<JoinRoom>(*join).code, "code");
}

TEST(RelayProtocol, BytesThatAreNoMessageAreRefused) {
    const std::string append = encode(Append{7, "records"});
    struct Case {
        // A std::string, as one case holds zero bytes inside the message.
        std::string bytes;
        const char* problem;
    };
    // Numbers are written seven bits to a byte, lowest first, with the top bit set while more
    // follow. Ten ff bytes therefore never end a number, and f9 00 is 121 in two bytes where 79
    // alone would do. The limits stand as digits in the expected texts, so a changed constant
    // needs its text changed too.
    const std::vector<Case> cases = {
        {"", "the message is empty"},
        {"\x09", "the message is of an unknown type"},
        {encode(Welcome{1, "a", "b"}), "the message is of an unknown type"},  // the relay's, sent by a device
        {append.substr(0, append.size() - 1), "its records is cut short"},
        {append + "x", "bytes follow its last field"},
        {"\x04\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", "its lead number is cut short or too large"},
        {encode(JoinRoom{false, std::string(longestCode + 1, 'b'), "1.0"}), "its code is longer than 64 bytes"},
        {encode(Append{1, std::string(longestAppend + 1, 'r')}), "its records is longer than 32768 bytes"},
        {"\x06\x02", "its caught-up flag is neither 0 nor 1"},
        {std::string("\x04\xf9\x00\x00", 4), "its lead number is not written in its shortest form"},
        {std::string(longestMessage + 1, '\x01'), "the message is longer than 1048640 bytes"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(readDeviceMessage(c.bytes, problem)) << c.problem;
        EXPECT_EQ(problem, c.problem);
    }
    std::string problem;
    EXPECT_FALSE(readRelayMessage(encode(RequestLead{}), problem));
    // The bytes after the type 83 put 16 above four groups of seven bits: 16 * 2^28 is 2^32, one
    // more than 32 bits hold. In the Members case below, 81 08 is 1 + 8 * 128 = 1025, and the
    // count is refused though no player numbers follow.
    EXPECT_FALSE(readRelayMessage(std::string("\x83\x80\x80\x80\x80\x10", 6), problem));
    EXPECT_EQ(problem, "its device number is too large");
    EXPECT_FALSE(readRelayMessage(std::string("\x86\x81\x08", 3), problem));  // 1025 players
    EXPECT_EQ(problem, "it names more than 1024 players");
}

}  // namespace
}  // namespace volmark::network
