// The relay's message reader and its rooms on any bytes. Each input is a
// list of messages, each a head byte and then up to 31 bytes (its low five
// bits), from one of three connections chosen by its next two bits: the
// host of an open room, a second player and a watcher. With the top bit
// set, the bytes are an append made for the fuzzer (a lead number, a record
// type, a payload), framed with its checksum, so that the records reach the
// relay's checks of their contents. Every message is
// read as the relay reads it (anything read is written back to the same
// bytes), then handed to the relay, which must never crash, hang or let a
// room's log stop being a replay that the format's reader accepts.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/network/relay_protocol.hpp"
#include "program/replay/record_payloads.hpp"
#include "program/replay/replay_format.hpp"
#include "relay/relay.hpp"

namespace {

using namespace volmark;

void require(bool condition) {
    if (!condition) std::abort();
}

struct Output : relay::RelayOutput {
    std::string hostLog;
    void send(relay::ConnectionId id, std::string bytes) override {
        std::string problem;
        auto message = network::readRelayMessage(bytes, problem);
        require(message.has_value());
        if (auto* piece = std::get_if<network::LogPiece>(&*message); piece != nullptr && id == 3) {
            if (piece->offset == 0) hostLog.clear();  // it asked for the log again
            require(piece->offset == hostLog.size());
            hostLog += piece->bytes;
        }
    }
    void close(relay::ConnectionId, const std::string&) override {}
};

std::string logStart() {
    replay::Header header;
    header.programVersion = "fuzz";
    return std::string(replay::signature) + replay::encodeHeader(header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Output output;
    int64_t now = 0;
    int codes = 0;
    relay::Relay relay({}, [&] { return now; }, [&] { return "code" + std::to_string(++codes); }, output);
    relay.connected(1);
    relay.received(1, network::encode(network::OpenRoom{logStart()}));
    relay.connected(2);
    relay.received(2, network::encode(network::JoinRoom{false, "code1", "fuzz"}));
    // The watcher keeps the room's log as the relay sends it.
    relay.connected(3);
    relay.received(3, network::encode(network::JoinRoom{true, "code2", "fuzz"}));
    for (std::size_t at = 0; at < size;) {
        const uint8_t head = data[at++];
        const std::size_t length = std::min<std::size_t>(head & 0x1F, size - at);
        std::string bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if ((head & 0x80) != 0 && bytes.size() >= 2) {
            const auto type = static_cast<replay::RecordType>(bytes[1]);
            bytes = network::encode(network::Append{static_cast<uint8_t>(bytes[0]),
                                                    replay::frameRecord(type, std::string_view(bytes).substr(2))});
        }
        std::string problem;
        if (auto message = network::readDeviceMessage(bytes, problem)) require(network::encode(*message) == bytes);
        const unsigned from = (head >> 5) & 0x03;
        relay.received(1 + from % 3, bytes);
        now += 100'000 * from;
        relay.tick();
    }
    if (!output.hostLog.empty()) {
        const replay::ReadResult read = replay::readReplay(output.hostLog);
        require(read.outcome == replay::ReadOutcome::complete || read.outcome == replay::ReadOutcome::cutShort);
    }
    return 0;
}
