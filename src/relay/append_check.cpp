/*
 * Decides, without changing anything, whether an append may go into the log, and answers with the
 * first broken rule it meets or an empty string. checkAppend walks the bytes front to back:
 * readFrame cuts off one record and proves its length and checksum, then the record is decoded and
 * held against the position and time carried along from the log. A lead record is also held
 * against the lead in force and the players present.
 */
#include "relay/append_check.hpp"

#include "program/replay/record_payloads.hpp"
#include "program/replay/replay_digest.hpp"

namespace volmark::relay {

namespace {

using replay::Event;
using replay::RecordType;

// One record's frame: its type, payload, and the bytes it takes; `problem`
// set when the bytes hold no whole, undamaged record.
struct Frame {
    uint8_t type = 0;
    std::string_view payload;
    std::size_t size = 0;
    std::string problem;
};

// The bytes must not be empty, as the type byte is read unchecked; checkAppend's loop condition
// sees to that.
Frame readFrame(std::string_view bytes) {
    Frame frame;
    std::size_t at = 0;
    frame.type = static_cast<uint8_t>(bytes[at++]);
    uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        if (at >= bytes.size()) {
            frame.problem = "ends inside a record";
            return frame;
        }
        const uint8_t part = static_cast<uint8_t>(bytes[at++]);
        // Seven bits per byte, lowest first, the top bit meaning that more follow: AC 02 gives 44
        // + 2 * 128 = 300. A fourth byte that still asks for more is refused, so a length stays
        // within 28 bits.
        length |= static_cast<uint64_t>(part & 0x7F) << shift;
        if ((part & 0x80) == 0) break;
        if (shift >= 21) {
            frame.problem = "has a record of an impossible length";
            return frame;
        }
    }
    if (length > replay::longestEvent) {
        frame.problem = "has a record longer than " + std::to_string(replay::longestEvent) + " bytes";
        return frame;
    }
    if (bytes.size() - at < length + 4) {
        frame.problem = "ends inside a record";
        return frame;
    }
    frame.payload = bytes.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    // The checksum covers the type and length bytes as well as the payload.
    if (replay::crc32(bytes.substr(0, at)) != stored) frame.problem = "has a record that fails its checksum";
    frame.size = at + 4;
    return frame;
}

}  // namespace

std::string checkAppend(const session::SessionLog& log, uint32_t device, std::string_view records,
                        const std::function<bool(uint32_t)>& isPlayer) {
    if (records.empty()) return "the append holds no record";
    if (log.ended()) return "the append follows the log's end";
    const uint32_t version = log.header().formatVersion;
    const bool anyBefore = !log.events().empty();
    // With no event before, the comparison starts at 0. Equal positions and times are allowed,
    // only steps back are not.
    uint64_t position = anyBefore ? log.events().back().position : 0;
    int64_t time = anyBefore ? log.events().back().time : 0;
    bool ended = false;
    for (std::size_t at = 0; at < records.size();) {
        const Frame frame = readFrame(records.substr(at));
        if (!frame.problem.empty()) return "the append " + frame.problem;
        if (ended) return "the append has records after its end record";
        if (!replay::isEventType(frame.type, version)) return "the append has a record of an unknown type";
        Event event;
        event.type = static_cast<RecordType>(frame.type);
        if (!replay::decodeEvent(frame.payload, event, version)) {
            return "the append has a record with impossible values";
        }
        if (event.position < position || event.time < time) return "the append goes back in the log";
        position = event.position;
        time = event.time;
        at += frame.size;
        if (event.type == RecordType::end) ended = true;
        if (event.type != RecordType::lead) continue;
        // Here at already stands behind the lead record, so anything short of the full size means
        // that more follows.
        if (at != records.size()) return "the append has records after a lead record";
        if (event.lead != log.leadNumber() + 1) return "the append gives the lead out of turn";
        if (event.device == device || !isPlayer(event.device)) {
            return "the append hands the lead to no other player of the room";
        }
    }
    return {};
}

}  // namespace volmark::relay
