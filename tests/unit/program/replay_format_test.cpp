// The replay file's records: what is written reads back the same, and a file
// cut off, damaged or from a later format is recognised for what it is.

#include "program/replay/replay_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace volmark::replay {
namespace {

Header sampleHeader() {
    Header header;
    header.programVersion = "v1.0";
    header.seed = 45296.78;
    header.optionsFile = std::string(" 1 , 150 , 133 , GRASS.PUT , 40 , 159 \r\n");
    header.delayFile = std::nullopt;  // a session that started without one
    header.tileFiles = {"GRASS.PUT", "rock.put"};
    header.dataFiles = {{"1.gfx", 1234, 0x0123456789abcdefull},
                        {"GRASS.PUT", 99, 42},
                        {"rock.put", 7, 43},
                        {"normal.pal", 768, 44}};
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
    EXPECT_EQ(read.problem.substr(0, 9), "record 8 ");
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
// reaches outside the data directory, or any file but a picture, marks a
// damaged file.
TEST(ReplayFormat, HeadersNamingOtherFilesAreDamaged) {
    struct Case {
        const char* why;
        std::vector<std::string> dataFiles;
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
        Header header = sampleHeader();
        header.dataFiles.clear();
        for (const std::string& name : c.dataFiles) header.dataFiles.push_back({name, 1, 1});
        header.tileFiles = c.tileFiles;
        const ReadResult read = readReplay(fileOf(header, {}));
        EXPECT_EQ(read.outcome, ReadOutcome::damaged);
        EXPECT_EQ(read.problem, "its header is damaged");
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
