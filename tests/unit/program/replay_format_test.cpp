// The replay file's records: what is written reads back the same, and a file
// cut off, damaged or from a later format is recognised for what it is.

#include "program/replay/replay_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace volmark::replay {
namespace {

// A format 2 header with an entry of every kind.
Header sampleHeader() {
    Header header;
    header.programVersion = "v1.0";
    header.seed = 45296.78;
    header.dataFolder = "./data/";
    header.files = {
        {"1.gfx", DataFile::Kind::contents, false, std::string("\x06\0\x01\x02", 4), 0, 0},
        {"GRASS.PUT", DataFile::Kind::digest, false, "", 99, 0x0123456789abcdefull},
        {"locked.pal", DataFile::Kind::unreadable, false, "", 0, 0},
        {"old.put", DataFile::Kind::notAFile, false, "", 0, 0},
        {"options.cfg", DataFile::Kind::contents, true, " 1 , 150 , 133 , GRASS.PUT , 40 , 159 \r\n", 0, 0},
    };
    return header;
}

// A format 1 header as old recordings have it: the settings files whole, the
// pictures by digest, the tiles in search order.
Header version1Header() {
    Header header;
    header.formatVersion = 1;
    header.programVersion = "v0.9";
    header.seed = 100.5;
    header.files = {{"options.cfg", DataFile::Kind::contents, false, " 1 , 150 , 133 , GRASS.PUT , 40 , 159 \r\n", 0, 0},
                    {"1.gfx", DataFile::Kind::digest, false, "", 1234, 0x0123456789abcdefull},
                    {"GRASS.PUT", DataFile::Kind::digest, false, "", 99, 42},
                    {"rock.put", DataFile::Kind::digest, false, "", 7, 43}};
    header.tileFiles = {"GRASS.PUT", "rock.put"};
    return header;
}

// One event of every type, stamped in order.
std::vector<Event> sampleEvents() {
    std::vector<Event> events;
    auto add = [&](RecordType type) -> Event& {
        Event event;
        event.type = type;
        event.position = 10 + 3 * events.size();
        event.time = 1000 * static_cast<int64_t>(events.size());
        return events.emplace_back(event);
    };
    add(RecordType::key).byte = 57;
    add(RecordType::key).byte = 224;
    add(RecordType::typedKey).text = std::string("\0H", 2);
    add(RecordType::clock).seconds = 86399.99;
    Event& wait = add(RecordType::keyWait);
    wait.seconds = -1;
    wait.byte = static_cast<uint8_t>(WaitEnd::key);
    add(RecordType::frame).digest = 0xfedcba9876543210ull;
    Event& line = add(RecordType::consoleLine);
    line.byte = 1;
    line.digest = 77;
    Event& lead = add(RecordType::lead);
    lead.lead = 1;
    lead.device = 2;
    add(RecordType::mark);
    Event& end = add(RecordType::end);
    end.byte = static_cast<uint8_t>(EndCause::windowClosed);
    end.status = 1;
    return events;
}

std::string fileOf(const Header& header, const std::vector<Event>& events) {
    std::string bytes(signature);
    bytes += encodeHeader(header);
    for (const Event& event : events) bytes += encodeEvent(event);
    return bytes;
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    const ReadResult read = readReplay(fileOf(sampleHeader(), sampleEvents()));
    ASSERT_EQ(read.outcome, ReadOutcome::complete) << read.problem;
    EXPECT_EQ(read.header, sampleHeader());
    EXPECT_EQ(read.events, sampleEvents());

    Header missing = sampleHeader();
    missing.dataFolderFound = false;
    missing.files.clear();
    EXPECT_EQ(readReplay(fileOf(missing, {})).header, missing);
}

// Old recordings keep playing, and a new program version written into one
// changes nothing else: its header is written back in format 1, byte for byte.
TEST(ReplayFormat, Version1FilesReadAndWriteBackTheSame) {
    std::vector<Event> events = sampleEvents();
    std::erase_if(events, [](const Event& e) { return e.type == RecordType::lead || e.type == RecordType::mark; });
    const std::string bytes = fileOf(version1Header(), events);
    const ReadResult read = readReplay(bytes);
    ASSERT_EQ(read.outcome, ReadOutcome::complete) << read.problem;
    EXPECT_EQ(read.header, version1Header());
    EXPECT_EQ(read.events, events);
    EXPECT_EQ(encodeHeader(read.header), encodeHeader(version1Header()));
    EXPECT_EQ(bytes.substr(signature.size(), encodeHeader(read.header).size()), encodeHeader(read.header));

    // The live session's records are no part of format 1.
    const ReadResult withLead = readReplay(fileOf(version1Header(), sampleEvents()));
    EXPECT_EQ(withLead.outcome, ReadOutcome::damaged);
    EXPECT_NE(withLead.problem.find("is of an unknown type"), std::string::npos) << withLead.problem;
}

TEST(ReplayFormat, PlaybackMeetsNeitherLeadsNorMarks) {
    const std::vector<Event> played = playedEvents(sampleEvents());
    ASSERT_EQ(played.size(), sampleEvents().size() - 2);
    for (const Event& event : played) {
        EXPECT_NE(event.type, RecordType::lead);
        EXPECT_NE(event.type, RecordType::mark);
    }
}

TEST(ReplayFormat, LargeNumbersSurviveTheVariableLengthFields) {
    std::vector<Event> events(1);
    events[0].type = RecordType::key;
    events[0].position = UINT64_MAX;
    events[0].time = INT64_MAX;
    const ReadResult read = readReplay(fileOf(sampleHeader(), events));
    ASSERT_EQ(read.outcome, ReadOutcome::cutShort);
    EXPECT_EQ(read.events, events);
}

// Every length a crash could leave: the whole records before the cut are
// read, the one it went through is not, and nothing else is made up.
TEST(ReplayFormat, AFileCutAnywhereKeepsEveryWholeRecordBeforeTheCut) {
    const std::vector<Event> events = sampleEvents();
    const std::string whole = fileOf(sampleHeader(), events);
    std::vector<std::size_t> ends{signature.size() + encodeHeader(sampleHeader()).size()};
    for (const Event& event : events) ends.push_back(ends.back() + encodeEvent(event).size());

    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
        const ReadResult read = readReplay(std::string_view(whole).substr(0, length));
        if (length < signature.size()) {
            EXPECT_EQ(read.outcome, ReadOutcome::notAReplay);
        } else if (length < ends[0]) {
            EXPECT_EQ(read.outcome, ReadOutcome::damaged);
            EXPECT_EQ(read.problem, "it ends inside its header");
        } else {
            EXPECT_EQ(read.outcome, ReadOutcome::cutShort);
            std::size_t wholeRecords = 0;
            while (wholeRecords + 1 < ends.size() && ends[wholeRecords + 1] <= length) ++wholeRecords;
            EXPECT_EQ(read.events, std::vector<Event>(events.begin(), events.begin() + wholeRecords));
        }
    }
}

// A changed byte inside any record is caught by its checksum (or, in the
// length, as a length the rest cannot be), and nothing of the file is used.
TEST(ReplayFormat, AnyChangedByteMakesTheFileDamagedOrCutShort) {
    const std::string whole = fileOf(sampleHeader(), sampleEvents());
    for (std::size_t at = signature.size(); at < whole.size(); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] ^ 0x10);
        const ReadResult read = readReplay(changed);
        EXPECT_NE(read.outcome, ReadOutcome::complete);
        if (read.outcome == ReadOutcome::damaged) {
            EXPECT_TRUE(read.events.empty());
        }
    }
}

TEST(ReplayFormat, AChecksumFailureNamesTheRecord) {
    std::string bytes = fileOf(sampleHeader(), sampleEvents());
    bytes.back() = static_cast<char>(bytes.back() ^ 1);  // the end record's checksum
    const ReadResult read = readReplay(bytes);
    EXPECT_EQ(read.outcome, ReadOutcome::damaged);
    EXPECT_EQ(read.problem.substr(0, 10), "record 10 ");
    EXPECT_NE(read.problem.find("fails its checksum"), std::string::npos) << read.problem;
}

TEST(ReplayFormat, ANewerFormatIsRefusedWhateverItsHeaderHolds) {
    Header newer = sampleHeader();
    newer.formatVersion = formatVersion + 1;
    std::string bytes = std::string(signature) + encodeHeader(newer) + "anything a later format may write";
    const ReadResult read = readReplay(bytes);
    EXPECT_EQ(read.outcome, ReadOutcome::newerVersion);
    EXPECT_EQ(read.header.formatVersion, formatVersion + 1);
}

TEST(ReplayFormat, OtherFilesAreNoReplays) {
    EXPECT_EQ(readReplay("").outcome, ReadOutcome::notAReplay);
    EXPECT_EQ(readReplay(" 10000 \r\n").outcome, ReadOutcome::notAReplay);
}

// Playback writes the header's files under their names, so a name that
// reaches outside the data directory, or one the game could never open
// (names are taken as the tile browser takes them), marks a damaged file.
// A shared session's header comes from another device: it is untrusted.
TEST(ReplayFormat, HeadersNamingOtherFilesAreDamaged) {
    const std::string names[] = {
        "../1.gfx", "sub/1.gfx", "/tmp/1.gfx", "c:1.gfx", "..", ".", "", " 1.gfx", "1.gfx ",
        "a\"b.put", "line\nend.put", "tab\tname", std::string(256, 'x'), std::string("nul\0.gfx", 9),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE("\"" + name + "\"");
        Header header = sampleHeader();
        header.files.push_back({name, DataFile::Kind::contents, false, "x", 0, 0});
        const ReadResult read = readReplay(fileOf(header, {}));
        EXPECT_EQ(read.outcome, ReadOutcome::damaged);
        EXPECT_EQ(read.problem, "its header is damaged");
    }
    Header twice = sampleHeader();
    twice.files.push_back(twice.files.front());
    EXPECT_EQ(readReplay(fileOf(twice, {})).outcome, ReadOutcome::damaged);
    // Files of a folder that was not there.
    Header noFolder = sampleHeader();
    noFolder.dataFolderFound = false;
    EXPECT_EQ(readReplay(fileOf(noFolder, {})).outcome, ReadOutcome::damaged);
    // More contents than a recording carries.
    Header large = sampleHeader();
    large.files.push_back({"big.put", DataFile::Kind::contents, false, std::string(largestCarriedData, 'x'), 0, 0});
    EXPECT_EQ(readReplay(fileOf(large, {})).outcome, ReadOutcome::damaged);
    // A name the tile browser offers is taken.
    Header spaced = sampleHeader();
    spaced.files.push_back({"my tile.put", DataFile::Kind::contents, false, "x", 0, 0});
    EXPECT_EQ(readReplay(fileOf(spaced, {})).outcome, ReadOutcome::cutShort);
}

// Format 1 headers name pictures only, each once, and tiles among them.
TEST(ReplayFormat, Version1HeadersNamingOtherFilesAreDamaged) {
    struct Case {
        const char* why;
        std::vector<std::string> pictures;
        std::vector<std::string> tileFiles;
    };
    const Case cases[] = {
        {"a parent directory", {"../1.gfx"}, {}},
        {"a directory part", {"sub/1.gfx"}, {}},
        {"an absolute path", {"/tmp/1.gfx"}, {}},
        {"no picture", {"options.cfg"}, {}},
        {"a name twice", {"1.gfx", "1.gfx"}, {}},
        {"a tile file with no digest", {"1.gfx"}, {"ROCK.PUT"}},
        {"a tile file that is no tile file", {"1.gfx"}, {"1.gfx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Header header = version1Header();
        std::erase_if(header.files, [](const DataFile& file) { return file.kind == DataFile::Kind::digest; });
        for (const std::string& name : c.pictures) header.files.push_back({name, DataFile::Kind::digest, false, "", 1, 1});
        header.tileFiles = c.tileFiles;
        const ReadResult read = readReplay(fileOf(header, {}));
        EXPECT_EQ(read.outcome, ReadOutcome::damaged);
        EXPECT_EQ(read.problem, "its header is damaged");
    }
}

// A length beyond what a record of its kind can hold is refused from the
// bytes that give it, before any of the payload has to be stored: a hostile
// sender cannot make the reader keep a huge header or event.
TEST(ReplayFormat, OversizedRecordsAreRefusedFromTheirLength) {
    std::string header(signature);
    header += static_cast<char>(RecordType::header);
    for (uint64_t length = longestHeader + 1; length != 0; length >>= 7) {
        header += static_cast<char>((length & 0x7F) | (length >> 7 != 0 ? 0x80 : 0));
    }
    const ReadResult read = readReplay(header);
    EXPECT_EQ(read.outcome, ReadOutcome::damaged);
    EXPECT_EQ(read.problem, "its header is too large");

    std::string event = std::string(signature) + encodeHeader(sampleHeader());
    const std::size_t offset = event.size();
    event += static_cast<char>(RecordType::key);
    event += static_cast<char>(longestEvent + 1);
    const ReadResult big = readReplay(event);
    EXPECT_EQ(big.outcome, ReadOutcome::damaged);
    EXPECT_EQ(big.problem, "record 1 (byte " + std::to_string(offset) + ") has an impossible length");
}

TEST(ReplayFormat, ALeadOutOfTurnIsDamaged) {
    for (uint64_t number : {0u, 2u}) {
        std::vector<Event> events = sampleEvents();
        for (Event& event : events) {
            if (event.type == RecordType::lead) event.lead = number;
        }
        const ReadResult read = readReplay(fileOf(sampleHeader(), events));
        EXPECT_EQ(read.outcome, ReadOutcome::damaged);
        EXPECT_NE(read.problem.find("gives the lead out of turn"), std::string::npos) << read.problem;
    }
}

TEST(ReplayFormat, EventsOutOfOrderOrAfterTheEndAreDamaged) {
    std::vector<Event> events = sampleEvents();
    std::vector<Event> backwards = events;
    backwards[2].position = backwards[1].position - 1;
    EXPECT_EQ(readReplay(fileOf(sampleHeader(), backwards)).outcome, ReadOutcome::damaged);

    std::vector<Event> earlier = events;
    earlier[2].time = earlier[1].time - 1;
    EXPECT_EQ(readReplay(fileOf(sampleHeader(), earlier)).outcome, ReadOutcome::damaged);

    std::vector<Event> afterEnd = events;
    afterEnd.push_back(events.front());
    afterEnd.back().position = events.back().position;
    afterEnd.back().time = events.back().time;
    const ReadResult read = readReplay(fileOf(sampleHeader(), afterEnd));
    EXPECT_EQ(read.outcome, ReadOutcome::damaged);
    EXPECT_EQ(read.problem, "records follow its end record");
}

}  // namespace
}  // namespace volmark::replay
