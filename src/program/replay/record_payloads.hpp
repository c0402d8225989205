#pragma once
// The records' payloads written and read field by field, and a payload
// framed as a whole record. Shared by the encoders of replay_format.hpp and
// the record reader; nothing else needs the fields' byte layout.

#include <cstdint>
#include <string>
#include <string_view>

#include "program/replay/replay_format.hpp"

namespace volmark::replay {

// Type, length, payload and the CRC-32 of all three.
std::string frameRecord(RecordType type, std::string_view payload);

// Whether a type byte names an event record of the format version.
bool isEventType(uint8_t type, uint32_t version);

struct HeaderDecoding {
    uint64_t version = 0;  // the header's format version (0 when not even that is there)
    bool good = false;     // every field of that version there and right, nothing left over
};
// Reads a header payload of this reader's format version or older; for a
// newer version only the version is read.
HeaderDecoding decodeHeader(std::string_view payload, Header& header);

// Reads an event payload of `event.type` (set by the caller) written in the
// format version; false when a field is missing, impossible or left over.
bool decodeEvent(std::string_view payload, Event& event, uint32_t version);

}  // namespace volmark::replay
