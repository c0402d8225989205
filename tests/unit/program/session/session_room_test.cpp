// The room's rules, one append at a time: only the leader appends, under
// the lead it holds, whole records in order; a leader replaced meanwhile is
// told so and nothing else happens; anything hostile closes this room, with
// a reason, and no other. The room replaces a leader that leaves or does
// not hand over in time.

#include "program/session/session_room.hpp"

#include <gtest/gtest.h>

#include "program/replay/record_payloads.hpp"

namespace volmark::session {
namespace {

using replay::Event;
using replay::RecordType;

std::string start(const std::string& version = "volmark test") {
    replay::Header header;
    header.programVersion = version;
    header.files.push_back({"delay.cfg", replay::DataFile::Kind::contents, false, " 100 \r\n", 0, 0});
    return std::string(replay::signature) + replay::encodeHeader(header);
}

std::string record(RecordType type, uint64_t position, int64_t time, uint64_t lead = 0, uint32_t device = 0) {
    Event event;
    event.type = type;
    event.position = position;
    event.time = time;
    event.lead = lead;
    event.device = device;
    return replay::encodeEvent(event);
}

struct Room {
    int64_t now = 0;
    SessionRoom room{[this] { return now; }};
    Room(int devices = 3) {
        std::string problem;
        EXPECT_EQ(room.open(start(), problem), std::optional<uint32_t>(1)) << problem;
        for (int i = 1; i < devices; ++i) EXPECT_TRUE(room.join("volmark test", problem)) << problem;
        for (int i = 1; i <= devices; ++i) room.receive(static_cast<uint32_t>(i));
    }
};

TEST(SessionRoom, AppendsReachEveryOtherDeviceOnceAndTheJoinerWhole) {
    Room r(2);
    const std::string frame = record(RecordType::frame, 5, 100);
    EXPECT_EQ(r.room.checkAppend(1, 0, frame).verdict, SessionRoom::AppendCheck::Verdict::take);
    EXPECT_EQ(r.room.receive(2).log, "") << "a check appends nothing";
    EXPECT_TRUE(r.room.append(1, 0, frame));
    EXPECT_EQ(r.room.receive(2).log, frame);
    EXPECT_EQ(r.room.receive(2).log, "");
    EXPECT_EQ(r.room.receive(1).log, "");  // its own records do not come back
    std::string problem;
    const std::optional<uint32_t> late = r.room.join("volmark test", problem);
    ASSERT_TRUE(late);
    EXPECT_EQ(r.room.receive(*late).log, start() + frame);
}

// The room keeps the log's bytes whole but, of what they say, only where
// the log stands: it must stand where a device's full reading of the same
// bytes does, after the header (whose data files it forgets) and after
// records that came in several appends, a lead among them.
TEST(SessionRoom, ItStandsWhereAFullReadingOfItsLogStands) {
    Room r(2);
    ASSERT_TRUE(r.room.append(1, 0, record(RecordType::frame, 5, 100) + record(RecordType::key, 6, 150)));
    ASSERT_TRUE(r.room.append(1, 0, record(RecordType::mark, 9, 200) + record(RecordType::lead, 9, 200, 1, 2)));
    r.room.receive(2);
    ASSERT_TRUE(r.room.append(2, 1, record(RecordType::frame, 12, 300)));
    SessionLog full;
    ASSERT_TRUE(full.feed(r.room.log().bytes()));
    EXPECT_EQ(r.room.log().header().programVersion, full.header().programVersion);
    EXPECT_EQ(r.room.log().header().formatVersion, full.header().formatVersion);
    EXPECT_EQ(full.header().files.size(), 1u);
    ASSERT_FALSE(r.room.log().events().empty());
    EXPECT_EQ(r.room.log().events().back(), full.events().back());
    EXPECT_EQ(r.room.log().leadNumber(), full.leadNumber());
    EXPECT_EQ(r.room.log().leader(), full.leader());
    // And it goes on from there: a record that goes back is still refused.
    EXPECT_EQ(r.room.checkAppend(2, 1, record(RecordType::frame, 11, 300)).verdict,
              SessionRoom::AppendCheck::Verdict::refuse);
}

TEST(SessionRoom, AnotherVersionIsRefusedNamingBoth) {
    Room r(1);
    std::string problem;
    EXPECT_FALSE(r.room.join("volmark 0.9", problem));
    EXPECT_EQ(problem, "the session is played with volmark test, this is volmark 0.9");
}

// Hostile or damaged input from one device closes the session it came from,
// with a reason, and leaves every other session as it was.
TEST(SessionRoom, HostileInputClosesOnlyItsOwnSessionWithAReason) {
    std::string damaged = record(RecordType::frame, 9, 200);
    damaged.back() ^= 1;
    std::string oversized(replay::signature);
    oversized += static_cast<char>(RecordType::header);
    for (uint64_t length = replay::longestHeader + 1; length != 0; length >>= 7) {
        oversized += static_cast<char>((length & 0x7F) | (length >> 7 != 0 ? 0x80 : 0));
    }
    struct Case {
        const char* what;
        uint32_t device;
        uint64_t lead;
        std::string records;
        std::string reason;
    };
    const Case cases[] = {
        {"a record out of order", 1, 0, record(RecordType::frame, 4, 200),
         "device 1 sent a damaged log: record 2 (byte " +
             std::to_string(start().size() + record(RecordType::frame, 5, 100).size()) + ") goes back in time"},
        {"a key from a device that does not lead", 2, 0, record(RecordType::key, 10, 200),
         "device 2 appended without the lead"},
        {"a lead never given", 1, 5, record(RecordType::key, 10, 200), "device 1 appended under a lead it was never given"},
        {"a damaged record", 1, 0, damaged, ""},
        {"part of a record", 1, 0, record(RecordType::frame, 9, 200).substr(0, 5), "device 1 sent part of a record"},
        {"records after its lead", 1, 0, record(RecordType::lead, 9, 200, 1, 2) + record(RecordType::key, 9, 200),
         "device 1 appended records after handing over the lead"},
        {"a lead to no device", 1, 0, record(RecordType::lead, 9, 200, 1, 7),
         "device 1 handed the lead to no other device of the session"},
        {"a lead out of turn", 1, 0, record(RecordType::lead, 9, 200, 3, 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room hostile, other;
        ASSERT_TRUE(hostile.room.append(1, 0, record(RecordType::frame, 5, 100)));
        ASSERT_TRUE(other.room.append(1, 0, record(RecordType::frame, 5, 100)));
        // Checked first, the append changes nothing and says what the
        // room would do with it.
        const std::string before = hostile.room.log().bytes();
        const SessionRoom::AppendCheck checked = hostile.room.checkAppend(c.device, c.lead, c.records);
        EXPECT_EQ(checked.verdict, SessionRoom::AppendCheck::Verdict::refuse);
        EXPECT_FALSE(hostile.room.closed());
        EXPECT_EQ(hostile.room.log().bytes(), before);
        EXPECT_FALSE(hostile.room.append(c.device, c.lead, c.records));
        EXPECT_TRUE(hostile.room.closed());
        EXPECT_EQ(hostile.room.closedBecause(), checked.reason);
        if (!c.reason.empty()) {
            EXPECT_EQ(hostile.room.closedBecause(), c.reason);
        }
        // Every device hears why; nobody gets the bad bytes.
        const Delivery delivery = hostile.room.receive(3);
        EXPECT_EQ(delivery.closed, hostile.room.closedBecause());
        EXPECT_EQ(delivery.log, record(RecordType::frame, 5, 100));
        EXPECT_FALSE(other.room.closed());
        EXPECT_TRUE(other.room.append(1, 0, record(RecordType::frame, 9, 200)));
    }
    int64_t now = 0;
    SessionRoom refused([&] { return now; });
    std::string problem;
    EXPECT_FALSE(refused.open(oversized, problem));
    EXPECT_EQ(problem, "its log is no session's start: its header is too large");
}

// A leader replaced meanwhile is no hostile device: its appends are refused,
// it is told so, and it takes the log again.
TEST(SessionRoom, AStaleLeaderIsRefusedAndTakesTheLogAgain) {
    Room r;
    r.room.requestLead(2);
    EXPECT_EQ(r.room.receive(1).request, std::optional<uint32_t>(2));
    r.now += SessionRoom::replaceAfter;
    EXPECT_TRUE(r.room.append(1, 0, record(RecordType::frame, 5, 100)));  // still in time
    r.now += 1;
    const std::string frame = record(RecordType::frame, 6, 110);
    EXPECT_FALSE(r.room.append(1, 0, frame));
    EXPECT_FALSE(r.room.closed());
    EXPECT_EQ(r.room.log().leader(), 2u);
    EXPECT_TRUE(r.room.receive(1).stale);
    r.room.rejoin(1);
    EXPECT_EQ(r.room.receive(1).log, r.room.log().bytes());
    // The new leader, having read the lead, appends under the new number.
    EXPECT_TRUE(r.room.receive(2).log.ends_with(replay::encodeEvent(r.room.log().events().back())));
    EXPECT_TRUE(r.room.append(2, 1, frame));
}

// A lost leader's lead goes to the caught-up device whose request waits
// first, or else to the caught-up device that joined first, or else to the
// first still there; it is stamped where the log stops.
TEST(SessionRoom, ALostLeaderIsReplacedByTheRule) {
    struct Case {
        const char* what;
        std::vector<uint32_t> caughtUp;
        std::vector<uint32_t> requests;
        uint32_t next;
    };
    const Case cases[] = {
        {"the first caught-up requester", {2, 3, 4}, {4, 3}, 4},
        {"a requester that is behind waits", {2, 3}, {4, 3}, 3},
        {"else the first caught up to join", {3, 4}, {}, 3},
        {"else the first still there", {}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room r(4);
        ASSERT_TRUE(r.room.append(1, 0, record(RecordType::frame, 5, 100)));
        for (uint32_t device : c.caughtUp) r.room.reportCaughtUp(device, true);
        for (uint32_t device : c.requests) r.room.requestLead(device);
        r.room.leave(1);
        EXPECT_EQ(r.room.log().leader(), c.next);
        const Event& lead = r.room.log().events().back();
        EXPECT_EQ(lead.type, RecordType::lead);
        EXPECT_EQ(lead.position, 5u);
        EXPECT_EQ(lead.time, 100);
        EXPECT_EQ(lead.lead, 1u);
    }
}

// The room's timer is what a transport knows of its next message: a wait
// of the leader is cut there.
TEST(SessionRoom, ItSaysWhenItsTimerMayReplaceTheLeader) {
    Room r;
    EXPECT_EQ(r.room.quietFor(), INT64_MAX);
    r.room.requestLead(2);
    EXPECT_EQ(r.room.quietFor(), INT64_MAX);  // the request has not reached the leader yet
    r.room.receive(1);
    r.now += 1'000'000;
    EXPECT_EQ(r.room.quietFor(), SessionRoom::replaceAfter - 1'000'000 + 1);
    ASSERT_TRUE(r.room.append(1, 0, record(RecordType::lead, 0, 0, 1, 2)));
    EXPECT_EQ(r.room.quietFor(), INT64_MAX);
}

}  // namespace
}  // namespace volmark::session
