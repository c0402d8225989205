// The record reader fed a file in pieces, as a live session's log arrives:
// whatever the pieces, it hands out the same header and events, at the same
// moments, and refuses the same bytes with the same words as the reader of
// whole files.

#include "program/replay/record_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program/replay/record_payloads.hpp"

namespace volmark::replay {
namespace {

struct Reading {
    std::vector<Event> events;
    bool headerRead = false;
    std::string refusal;  // the problem, once refused
    bool operator==(const Reading&) const = default;
};

// Reads `bytes` in pieces of `piece` bytes (0: the whole at once).
Reading readInPieces(std::string_view bytes, std::size_t piece) {
    RecordReader reader;
    Reading reading;
    const std::size_t size = piece == 0 ? std::max<std::size_t>(bytes.size(), 1) : piece;
    for (std::size_t at = 0;; at += size) {
        reader.feed(bytes.substr(std::min(at, bytes.size()), size));
        for (RecordReader::Step step; (step = reader.next()) != RecordReader::Step::more;) {
            if (step == RecordReader::Step::refused) break;
            if (step == RecordReader::Step::event) reading.events.push_back(reader.event());
        }
        if (reader.refused()) reading.refusal = reader.problem();
        if (at + size >= bytes.size()) break;
    }
    reading.headerRead = reader.headerRead();
    return reading;
}

std::string sampleLog() {
    Header header;
    header.programVersion = "volmark test";
    header.files.push_back({"delay.cfg", DataFile::Kind::contents, false, " 100 \r\n", 0, 0});
    std::string bytes = std::string(signature) + encodeHeader(header);
    for (int i = 0; i < 40; ++i) {
        Event event;
        event.type = i % 3 == 0 ? RecordType::mark : (i % 3 == 1 ? RecordType::key : RecordType::frame);
        event.position = static_cast<uint64_t>(i * 7);
        event.time = i * 1000;
        event.byte = static_cast<uint8_t>(i);
        event.digest = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull;
        bytes += encodeEvent(event);
    }
    Event lead;
    lead.type = RecordType::lead;
    lead.position = 280;
    lead.time = 40'000;
    lead.lead = 1;
    lead.device = 2;
    return bytes + encodeEvent(lead);
}

TEST(RecordReader, PiecesOfAnySizeReadAsTheWhole) {
    const std::string log = sampleLog();
    std::string damaged = log;
    damaged[log.size() / 2] ^= 0x20;
    std::string backwards = log;
    {
        Event early;
        early.type = RecordType::key;
        early.position = 1;
        backwards += encodeEvent(early);
    }
    const std::string cases[] = {log, damaged, backwards, log.substr(0, 30), "not a replay at all", ""};
    for (const std::string& bytes : cases) {
        const Reading whole = readInPieces(bytes, 0);
        const ReadResult file = readReplay(bytes);
        if (file.outcome == ReadOutcome::damaged && whole.headerRead) {
            EXPECT_EQ(whole.refusal, file.problem);
        }
        for (std::size_t piece : {1u, 2u, 5u, 13u, 64u}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + " of " + std::to_string(bytes.size()) + " bytes");
            EXPECT_EQ(readInPieces(bytes, piece), whole);
        }
    }
    EXPECT_EQ(readInPieces(log, 1).events.size(), 41u);
    EXPECT_EQ(readInPieces(backwards, 3).refusal, readReplay(backwards).problem);
}

// Each record is handed out the moment its last byte arrives, never before.
TEST(RecordReader, ARecordComesOutWithItsLastByte) {
    const std::string log = sampleLog();
    RecordReader reader;
    std::size_t headerEnd = 0, firstEventEnd = 0;
    for (std::size_t at = 0; at < log.size(); ++at) {
        reader.feed(log.substr(at, 1));
        for (RecordReader::Step step; (step = reader.next()) != RecordReader::Step::more;) {
            if (step == RecordReader::Step::header) headerEnd = at + 1;
            if (step == RecordReader::Step::event && firstEventEnd == 0) firstEventEnd = at + 1;
        }
        if (firstEventEnd != 0) break;
        EXPECT_EQ(reader.insideRecord(), headerEnd != at + 1 && at + 1 > signature.size());
    }
    Header header;
    header.programVersion = "volmark test";
    header.files.push_back({"delay.cfg", DataFile::Kind::contents, false, " 100 \r\n", 0, 0});
    EXPECT_EQ(headerEnd, signature.size() + encodeHeader(header).size());
    Event first;
    first.type = RecordType::mark;
    EXPECT_EQ(firstEventEnd, headerEnd + encodeEvent(first).size());
}

// Once refused, later bytes change nothing: a hostile stream cannot be
// mended by what follows.
TEST(RecordReader, ARefusedStreamStaysRefused) {
    RecordReader reader;
    reader.feed("VMREPLAX");
    EXPECT_EQ(reader.next(), RecordReader::Step::refused);
    EXPECT_EQ(reader.refusal(), ReadOutcome::notAReplay);
    reader.feed(sampleLog());
    EXPECT_EQ(reader.next(), RecordReader::Step::refused);
    EXPECT_EQ(reader.problem(), "it is not a replay file");
}

}  // namespace
}  // namespace volmark::replay
