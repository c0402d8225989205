#pragma once
// The replay format read as its bytes come, in pieces of any size: the
// signature, then the header, then each event as soon as its record is
// whole. Every check of the format is made here, for the reader of whole
// files (readReplay) and for a live session's log alike: the framing and
// checksum of each record, its fields, the order of positions, times and
// lead numbers, and nothing after the end record. A stream once refused
// stays refused, with one line saying why and where.
//
// It never holds more than one record's bytes beyond what it has handed out:
// a length beyond the record type's limit is refused before its payload
// arrives, so a hostile sender cannot make it store much.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program/replay/replay_format.hpp"

namespace volmark::replay {

class RecordReader {
public:
    enum class Step {
        more,     // nothing more until further bytes come (or the stream ended or was refused)
        header,   // header() now holds the header
        event,    // event() now holds the next event
        refused,  // the stream is no replay of ours: see refusal() and problem()
    };

    // Takes the next bytes of the stream.
    void feed(std::string_view bytes);
    // Reads the next record out of the bytes taken so far.
    Step next();

    const Header& header() const { return header_; }
    // Forgets the data files of the header read (a relay keeps the log's
    // bytes, which hold them, and needs of the header only its versions).
    void dropHeaderFiles();
    const Event& event() const { return event_; }
    bool headerRead() const { return headerRead_; }
    bool ended() const { return ended_; }  // the end record was read

    bool refused() const { return refusal_ != ReadOutcome::complete; }
    // notAReplay, damaged or newerVersion once refused; complete before.
    ReadOutcome refusal() const { return refusal_; }
    // "it is not a replay file", "record 12 (byte 345) fails its checksum".
    const std::string& problem() const { return problem_; }

    // Whether the bytes taken so far end inside a record, and whether they
    // have not yet passed the signature.
    bool insideRecord() const { return buffered() > 0 && pastSignature_; }
    bool beforeSignature() const { return !pastSignature_; }
    // Bytes of whole records read so far, the signature included.
    uint64_t offset() const { return offset_; }

    // What taking `more` after the bytes so far would give, found without
    // taking it: the events it completes, or why it would be refused, and
    // whether it would leave the stream inside a record. The reader itself
    // is left as it was (a live session checks an append this way before
    // anyone sees it).
    struct Trial {
        std::vector<Event> events;
        std::string problem;  // empty when nothing would be refused
        bool insideRecord = false;
    };
    Trial tryFeed(std::string_view more) const;

private:
    std::size_t buffered() const { return bytes_.size() - at_; }
    Step refuse(ReadOutcome outcome, std::string problem);
    Step readHeader(uint8_t type, std::string_view payload);
    Step readEvent(uint8_t type, std::string_view payload, uint64_t start);

    std::string bytes_;
    std::size_t at_ = 0;
    uint64_t offset_ = 0;
    bool pastSignature_ = false;
    bool headerRead_ = false;
    bool ended_ = false;
    std::size_t records_ = 0;
    ReadOutcome refusal_ = ReadOutcome::complete;
    std::string problem_;
    Header header_;
    Event event_;
    bool anyEvent_ = false;
    uint64_t lastPosition_ = 0;
    int64_t lastTime_ = 0;
    uint64_t lastLead_ = 0;
};

}  // namespace volmark::replay
