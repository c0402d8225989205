// A live session's log as it arrives: any bytes, cut into pieces of any
// size, are read by the incremental record reader to the same records and
// the same refusal, word for word, as the reader of whole files finds in
// them; never a crash, a hang, or a record handed out twice or early.
//
// The first byte chooses the pieces (its low six bits plus one is their
// size) and the form of the rest: with bit 6 set, the rest is a list of
// records (type byte, length byte, payload) that the target frames with
// their checksums after a valid header, so the fuzzer reaches the record
// checks without having to find CRC-32s; otherwise it is the stream itself.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "program/replay/record_payloads.hpp"
#include "program/replay/record_reader.hpp"
#include "program/replay/replay_format.hpp"

namespace {

using namespace volmark::replay;

std::string framedRecords(const uint8_t* data, std::size_t size) {
    Header header;
    header.programVersion = "volmark fuzz";
    header.seed = 12345.67;
    header.files.push_back({"delay.cfg", DataFile::Kind::contents, false, " 100 \r\n", 0, 0});
    std::string file = std::string(signature) + encodeHeader(header);
    for (std::size_t at = 0; at + 2 <= size;) {
        const auto type = static_cast<RecordType>(data[at]);
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        file += frameRecord(type, std::string_view(reinterpret_cast<const char*>(data + at + 2), length));
        at += 2 + length;
    }
    return file;
}

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = (data[0] & 0x3F) + 1u;
    const std::string bytes = (data[0] & 0x40) != 0 ? framedRecords(data + 1, size - 1)
                                                     : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const ReadResult whole = readReplay(bytes);

    RecordReader reader;
    std::vector<Event> events;
    bool headerSeen = false;
    for (std::size_t at = 0; at < bytes.size() && !reader.refused(); at += piece) {
        reader.feed(std::string_view(bytes).substr(at, piece));
        for (RecordReader::Step step; (step = reader.next()) != RecordReader::Step::more;) {
            if (step == RecordReader::Step::refused) break;
            if (step == RecordReader::Step::header) {
                require(!headerSeen);
                headerSeen = true;
                require(reader.header() == whole.header || whole.outcome != ReadOutcome::complete);
            }
            if (step == RecordReader::Step::event) {
                require(headerSeen);
                // Nothing comes out before its last byte has been fed.
                require(reader.offset() <= std::min(bytes.size(), at + piece));
                events.push_back(reader.event());
            }
        }
    }
    switch (whole.outcome) {
        case ReadOutcome::complete:
        case ReadOutcome::cutShort:
            require(!reader.refused() && events == whole.events);
            require(reader.ended() == (whole.outcome == ReadOutcome::complete));
            break;
        case ReadOutcome::damaged:
            // Damage the whole-file reader sees only at the end (the header
            // or the end record cut off) is no refusal yet for a stream that
            // may go on.
            if (reader.refused()) {
                require(reader.refusal() == ReadOutcome::damaged && reader.problem() == whole.problem);
            } else {
                require(!reader.headerRead() || reader.ended());
            }
            break;
        case ReadOutcome::newerVersion:
        case ReadOutcome::notAReplay:
            require(reader.refusal() == whole.outcome || (!reader.refused() && reader.beforeSignature()));
            break;
    }
    return 0;
}
