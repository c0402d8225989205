/*
 * Turns a replay's bytes, fed in pieces of any size, into a checked header and then events. feed
 * appends to a buffer, and next takes at most one record from it, so a caller repeats next until
 * it answers `more` and then feeds again. The first refusal is final: the buffer is emptied, later
 * bytes are ignored and next keeps answering `refused`. tryFeed puts bytes through the same checks
 * in a second reader, leaving this one as it was. at_ is a place in the buffer, while offset_
 * counts from the start of the stream.
 */
#include "program/replay/record_reader.hpp"

#include "program/replay/record_payloads.hpp"
#include "program/replay/replay_digest.hpp"

namespace volmark::replay {

namespace {

// Bytes handed out are dropped from the front once this many have gathered.
constexpr std::size_t compactAfter = 1u << 16;
// Room kept for the next bytes once all are read: a live log's records
// come a few at a time, and the header's room is not wanted again.
constexpr std::size_t roomKept = 4096;

// The header is not counted, so the first event is record 1. The byte is that of the record's
// type, counted with the signature and header before it.
std::string where(std::size_t index, uint64_t offset) {
    return "record " + std::to_string(index) + " (byte " + std::to_string(offset) + ")";
}

}  // namespace

void RecordReader::feed(std::string_view bytes) {
    if (refused()) return;
    bytes_.append(bytes);
}

// Clearing the buffer ends every view into it, payloads included, so the problem comes as a string
// of its own.
RecordReader::Step RecordReader::refuse(ReadOutcome outcome, std::string problem) {
    refusal_ = outcome;
    problem_ = std::move(problem);
    bytes_.clear();
    at_ = 0;
    return Step::refused;
}

RecordReader::Step RecordReader::next() {
    if (refused()) return Step::refused;
    if (!pastSignature_) {
        // Compares as much of the signature as has come: a wrong first byte is refused at once,
        // and an empty buffer matches and asks for more.
        const std::size_t have = std::min(buffered(), signature.size());
        if (std::string_view(bytes_).substr(at_, have) != signature.substr(0, have)) {
            return refuse(ReadOutcome::notAReplay, "it is not a replay file");
        }
        if (have < signature.size()) return Step::more;
        at_ += signature.size();
        offset_ += signature.size();
        pastSignature_ = true;
    }
    const std::size_t index = records_ + 1;
    // A trial place: at_ stays put until the record is whole, so after `more` the next call reads
    // it again from its type byte.
    std::size_t at = at_;
    if (at >= bytes_.size()) return Step::more;
    const uint8_t type = static_cast<uint8_t>(bytes_[at++]);
    uint64_t length = 0;
    // The length comes seven bits a byte, lowest first, with the top bit set when another byte
    // follows: 0xAC 0x02 gives 44 + (2 << 7) = 300. A fifth byte that still asks for another is
    // refused, which keeps the shift within 64 bits.
    for (int shift = 0;; shift += 7) {
        if (at >= bytes_.size()) return Step::more;
        const uint8_t part = static_cast<uint8_t>(bytes_[at++]);
        length |= static_cast<uint64_t>(part & 0x7F) << shift;
        if ((part & 0x80) == 0) break;
        if (shift >= 28) {
            return refuse(ReadOutcome::damaged,
                          headerRead_ ? where(index, offset_) + " has an impossible length" : "its header is damaged");
        }
    }
    // The limits are checked before waiting for the payload; otherwise a damaged length would have
    // the reader gather bytes for a record that never ends.
    if (!headerRead_ && length > longestHeader) return refuse(ReadOutcome::damaged, "its header is too large");
    if (headerRead_ && length > longestEvent) {
        return refuse(ReadOutcome::damaged, where(index, offset_) + " has an impossible length");
    }
    if (bytes_.size() - at < length + 4) return Step::more;
    const std::string_view payload = std::string_view(bytes_).substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at + i])) << (8 * i);
    // The checksum covers type, length bytes and payload, from at_ up to the four stored bytes,
    // which are read lowest first: 78 56 34 12 is 0x12345678.
    if (crc32(std::string_view(bytes_).substr(at_, at - at_)) != stored) {
        return refuse(ReadOutcome::damaged,
                      headerRead_ ? where(index, offset_) + " fails its checksum" : "its header is damaged");
    }
    at += 4;
    // Kept because offset_ moves past the record before readEvent runs, and its messages name
    // where the record began.
    const uint64_t start = offset_;
    offset_ += at - at_;
    // The payload is read before the bytes under it are dropped.
    const Step step = headerRead_ ? readEvent(type, payload, start) : readHeader(type, payload);
    // After a refusal at_ is already 0 over an empty buffer; storing `at` would point beyond it.
    if (step != Step::refused) {
        at_ = at;
        if (at_ == bytes_.size()) {
            // Everything taken is read (a live log comes in whole records):
            // nothing is kept, nor the room a header took.
            bytes_.clear();
            at_ = 0;
            if (bytes_.capacity() > roomKept) bytes_.shrink_to_fit();
        } else if (at_ >= compactAfter) {
            // Erasing moves all the bytes behind, so it waits for 65536 read ones instead of
            // happening after each small record.
            bytes_.erase(0, at_);
            at_ = 0;
        }
    }
    return step;
}

// The rest of the header stays, since readEvent decodes later records by its formatVersion.
void RecordReader::dropHeaderFiles() {
    header_.files = {};
    header_.tileFiles = {};
}

RecordReader::Step RecordReader::readHeader(uint8_t type, std::string_view payload) {
    if (type != static_cast<uint8_t>(RecordType::header)) return refuse(ReadOutcome::damaged, "its header is damaged");
    const HeaderDecoding decoded = decodeHeader(payload, header_);
    // Tested before `good`, as decodeHeader reads nothing but the version of a newer header; the
    // other order could call such a file damaged.
    if (decoded.version > formatVersion) return refuse(ReadOutcome::newerVersion, {});
    if (!decoded.good) return refuse(ReadOutcome::damaged, "its header is damaged");
    headerRead_ = true;
    return Step::header;
}

RecordReader::Step RecordReader::readEvent(uint8_t type, std::string_view payload, uint64_t start) {
    const std::size_t index = ++records_;
    if (ended_) return refuse(ReadOutcome::damaged, "records follow its end record");
    if (!isEventType(type, header_.formatVersion)) {
        return refuse(ReadOutcome::damaged, where(index, start) + " is of an unknown type");
    }
    Event event;
    event.type = static_cast<RecordType>(type);
    if (!decodeEvent(payload, event, header_.formatVersion)) {
        return refuse(ReadOutcome::damaged, where(index, start) + " holds impossible values");
    }
    // Equal values pass, so several events may share a position and time: after position 5,
    // another 5 is accepted and 4 refused. The first event has nothing to be compared with.
    if (anyEvent_ && (event.position < lastPosition_ || event.time < lastTime_)) {
        return refuse(ReadOutcome::damaged, where(index, start) + " goes back in time");
    }
    if (event.type == RecordType::lead) {
        // Leads must rise by exactly one: after 2 only 3 is accepted, neither a repeat nor a gap.
        if (event.lead != lastLead_ + 1) {
            return refuse(ReadOutcome::damaged, where(index, start) + " gives the lead out of turn");
        }
        lastLead_ = event.lead;
    }
    anyEvent_ = true;
    lastPosition_ = event.position;
    lastTime_ = event.time;
    ended_ = event.type == RecordType::end;
    // Holds just the latest event; the next one read replaces it.
    event_ = std::move(event);
    return Step::event;
}

// All or nothing: one bad record empties the list, even of good events before it. A record cut off
// at the end is no refusal and shows in insideRecord.
RecordReader::Trial RecordReader::tryFeed(std::string_view more) const {
    Trial trial;
    if (refused()) {
        trial.problem = problem_;
        return trial;
    }
    // A reader at this one's place, with the bytes not yet read: its own
    // header stays out of the copy (it may hold a mebibyte), and an event
    // needs only the format's version from it.
    RecordReader probe;
    probe.bytes_.assign(bytes_, at_);
    probe.bytes_.append(more);
    // Whatever state next() judges by must be copied here; a field left out would let the trial
    // and a real feed disagree.
    probe.offset_ = offset_;
    probe.pastSignature_ = pastSignature_;
    probe.headerRead_ = headerRead_;
    probe.ended_ = ended_;
    probe.records_ = records_;
    probe.header_.formatVersion = header_.formatVersion;
    probe.anyEvent_ = anyEvent_;
    probe.lastPosition_ = lastPosition_;
    probe.lastTime_ = lastTime_;
    probe.lastLead_ = lastLead_;
    for (Step step; (step = probe.next()) != Step::more;) {
        if (step == Step::refused) {
            trial.problem = probe.problem_;
            trial.events.clear();
            return trial;
        }
        if (step == Step::event) trial.events.push_back(probe.event_);
    }
    trial.insideRecord = probe.insideRecord();
    return trial;
}

}  // namespace volmark::replay
