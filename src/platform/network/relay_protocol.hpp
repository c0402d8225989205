#pragma once
// The messages a device and a relay exchange, one per WebSocket message
// (binary): a type byte and its fields, numbers as unsigned LEB128, texts
// and byte strings as a length and the bytes. Nothing here knows what the
// bytes of a log mean; the relay checks those records itself.
//
// A device opens a room with the start of its log, or joins one by a code,
// as a player or as a watcher; then a player appends records under the lead
// number it holds, asks for the lead, says whether it has caught up, and
// asks for the whole log again. Leaving is closing the connection.
//
// The relay welcomes a device with its number (a watcher's is 0), sends the
// log in pieces that each say where in the log they start, tells the leader
// whose request for the lead waits first, tells a device that its append
// came under an older lead, tells every device who is in the room when
// that changes, and says why before it closes a connection.
//
// The reader takes any bytes and refuses, with a reason, whatever is no
// message or breaks a limit below; it never stores more than it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace volmark::network {

// The most any one message may hold: the start of a log (signature and
// header) of up to a mebibyte and a little framing. The WebSocket layer
// refuses a longer message before it has read it.
constexpr std::size_t longestLogStart = 1u << 20;
constexpr std::size_t longestMessage = longestLogStart + 64;
// One append: the records of a sixtieth of a second, with room to spare.
constexpr std::size_t longestAppend = 32u << 10;
constexpr std::size_t longestCode = 64;
constexpr std::size_t longestVersion = 64;
constexpr std::size_t longestReason = 512;
// A relay sends a long log (to a device that joins late) in pieces of at
// most this, so that every message keeps within longestMessage.
constexpr std::size_t longestLogPiece = longestLogStart;
// The most players a room's list of members names.
constexpr std::size_t mostMembers = 1024;

// --- from a device
struct OpenRoom {
    std::string logStart;  // the signature and the header, whole
};
struct JoinRoom {
    bool watch = false;  // as a watcher (never leads, sends no keys)
    std::string code;
    std::string programVersion;
};
struct Append {
    uint64_t lead = 0;
    std::string records;
};
struct RequestLead {};
struct CaughtUp {
    bool caughtUp = false;
};
struct Rejoin {};
using DeviceMessage = std::variant<OpenRoom, JoinRoom, Append, RequestLead, CaughtUp, Rejoin>;

// --- from the relay
struct Welcome {
    uint32_t device = 0;  // 0 for a watcher
    std::string playCode;   // empty for a watcher
    std::string watchCode;
};
struct LogPiece {
    uint64_t offset = 0;  // where in the log its first byte lies
    std::string bytes;
};
struct LeadRequest {
    uint32_t device = 0;  // the device whose request waits first; 0: none waits
};
struct Stale {};
struct Closing {
    std::string reason;
};
// Who is in the room now, sent to every device of it whenever that
// changes: the players whose connections are open, by device number in
// order, and how many watchers. A device shows it; the session never
// depends on it.
struct Members {
    std::vector<uint32_t> players;
    uint64_t watchers = 0;
    bool operator==(const Members&) const = default;
};
using RelayMessage = std::variant<Welcome, LogPiece, LeadRequest, Stale, Closing, Members>;

std::string encode(const DeviceMessage& message);
std::string encode(const RelayMessage& message);

// Empty, with `problem` saying why, for bytes that are no such message.
std::optional<DeviceMessage> readDeviceMessage(std::string_view bytes, std::string& problem);
std::optional<RelayMessage> readRelayMessage(std::string_view bytes, std::string& problem);

}  // namespace volmark::network
