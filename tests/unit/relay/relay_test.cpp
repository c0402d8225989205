// The relay's rooms driven message by message, with no sockets: a host, a
// second player and a watcher in one room, the codes that let them in, the
// log as each receives it, and a table of bad messages, each of which must
// close its sender alone while the match goes on.

#include "relay/relay.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "program/replay/replay_digest.hpp"
#include "program/replay/replay_format.hpp"
#include "relay/room_codes.hpp"

namespace volmark::relay {
namespace {

using namespace network;
using replay::Event;
using replay::RecordType;

// Plays the devices' side against a Relay in memory: messages are encoded and handed to
// received(), and what the relay sends or closes lands in Output, where the tests look. The
// fixture owns the clock and the source of room codes, so time moves only when a test moves now_.
// A connection must be announced with connected() before it sends, and a room must be open before
// its codes can be read from the host's welcome. The log each connection holds is rebuilt from two
// sources, the pieces the relay sends and the connection's own accepted appends.
constexpr const char* version = "1.0";

// The shortest start of a log used here: the signature and a header without data files. The header
// carries the same version the joiners name, since a join with another version is refused.
std::string logStart() {
    replay::Header header;
    header.programVersion = version;
    return std::string(replay::signature) + replay::encodeHeader(header);
}

// Sets no lead and no device, so it suits marks; a record that gives the lead comes from
// leadRecord.
std::string record(RecordType type, uint64_t position, int64_t time) {
    Event event;
    event.type = type;
    event.position = position;
    event.time = time;
    return replay::encodeEvent(event);
}

// The lead is the number of the new lead, not of the one it ends: the host, leading under 0, hands
// over to the guest with lead 1 and device 2.
std::string leadRecord(uint64_t lead, uint32_t device, uint64_t position, int64_t time) {
    Event event;
    event.type = RecordType::lead;
    event.lead = lead;
    event.device = device;
    event.position = position;
    event.time = time;
    return replay::encodeEvent(event);
}

// What each connection has been sent, read back, and why it was closed.
struct Output : RelayOutput {
    // Fields start as a connection that has heard nothing. The request is overwritten by each
    // LeadRequest, while stale counts up and does not go back.
    struct Seen {
        std::vector<RelayMessage> messages;
        std::string log;  // the log's bytes, pieces put together at their offsets
        bool closed = false;
        std::string reason;
        uint32_t request = 0;
        int stale = 0;
    };
    // Read with operator[], so asking about a connection that was sent nothing makes an empty
    // entry: it counts as open, with an empty log.
    std::map<ConnectionId, Seen> seen;

    void send(ConnectionId id, std::string bytes) override {
        std::string problem;
        std::optional<RelayMessage> message = readRelayMessage(bytes, problem);
        ASSERT_TRUE(message) << problem;
        Seen& s = seen[id];
        if (auto* piece = std::get_if<LogPiece>(&*message)) {
            // A piece may start inside the log held so far or right at its end, but not beyond,
            // which would leave a gap. Cutting the log at the offset first lets a piece at 0
            // replace the whole log, as after a rejoin, and a piece at the end simply extend it.
            ASSERT_LE(piece->offset, s.log.size());
            s.log.resize(piece->offset);
            s.log += piece->bytes;
        }
        if (auto* request = std::get_if<LeadRequest>(&*message)) s.request = request->device;
        if (std::holds_alternative<Stale>(*message)) ++s.stale;
        // Moved from last, because piece and request above point into the message.
        s.messages.push_back(std::move(*message));
    }
    void close(ConnectionId id, const std::string& reason) override {
        seen[id].closed = true;
        seen[id].reason = reason;
    }
};

class RelayTest : public ::testing::Test {
protected:
    // These are connection ids, not device numbers. In the room of openRoom the host and guest are
    // also devices 1 and 2, but the watcher, connection 3, is device 0.
    static constexpr ConnectionId host = 1, guest = 2, watcher = 3;

    // The relay gets the clock and the code source as calls back into this fixture, so a change to
    // now_ is seen at its next reading.
    RelayTest() : relay_(limits_, [this] { return now_; }, [this] { return nextCode(); }, output_) {}

    // The counter goes into the last byte alone, so codes are predictable and that byte repeats
    // only after 256 calls, far more than one test makes.
    std::string nextCode() {
        std::array<uint8_t, 8> bits{};
        bits[7] = static_cast<uint8_t>(++codes_);
        return formatCode(bits);
    }
    void send(ConnectionId id, const DeviceMessage& message) { sendVia(relay_, id, message); }
    // A device keeps its own appends: the relay sends them to the others.
    void sendVia(Relay& relay, ConnectionId id, const DeviceMessage& message) {
        // Received first, because whether the append counts is known only afterwards: one that
        // closed its sender or found it stale must not enter the sender's own copy. Once stale is
        // above 0, later appends of that connection are not added here either, until seen is
        // cleared.
        relay.received(id, encode(message));
        const auto* append = std::get_if<Append>(&message);
        if (append != nullptr && !closed(id) && output_.seen[id].stale == 0) output_.seen[id].log += append->records;
    }
    // Gives the first welcome found, so a test that builds a second relay with the same ids clears
    // seen before it reads codes. The reference points into the stored messages; keep a copy of
    // what must outlast further sends.
    const Welcome& welcome(ConnectionId id) {
        for (const RelayMessage& m : output_.seen[id].messages) {
            if (auto* w = std::get_if<Welcome>(&m)) return *w;
        }
        ADD_FAILURE() << "no welcome for " << id;
        // ADD_FAILURE does not end the test, so something must still be returned by reference, and
        // a static outlives the call.
        static Welcome none;
        return none;
    }
    // The host opens a room, the guest joins it to play and the watcher to
    // watch; the host has marked the first calls.
    void openRoom() {
        // The mark goes in before the others join, so they must be given a log that already holds
        // a record. The host's welcome must have come before either join, as it carries both
        // codes.
        relay_.connected(host);
        send(host, OpenRoom{logStart()});
        send(host, Append{0, record(RecordType::mark, 3, 1000)});
        relay_.connected(guest);
        send(guest, JoinRoom{false, welcome(host).playCode, version});
        relay_.connected(watcher);
        send(watcher, JoinRoom{true, welcome(host).watchCode, version});
    }
    const std::string& logOf(ConnectionId id) { return output_.seen[id].log; }
    bool closed(ConnectionId id) { return output_.seen[id].closed; }

    RelayLimits limits_;
    int64_t now_ = 0;
    int codes_ = 0;
    // Declared before relay_, which is built with it, so it exists first and is destroyed last.
    Output output_;
    Relay relay_;
};

// Every device hears who is in the room whenever that changes: the players
// by number and how many watch.
TEST_F(RelayTest, EveryDeviceHearsWhoIsInTheRoom) {
    // Searches from the newest message back. With no Members at all it returns the impossible 99s,
    // so the comparison fails with something readable.
    auto lastMembers = [this](ConnectionId id) {
        const auto& messages = output_.seen[id].messages;
        for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
            if (auto* members = std::get_if<Members>(&*m)) return *members;
        }
        return Members{{99}, 99};
    };
    openRoom();
    for (ConnectionId id : {host, guest, watcher}) EXPECT_EQ(lastMembers(id), (Members{{1, 2}, 1})) << id;
    // Counts what the host has heard so far, so that the loop looks only at messages caused by the
    // next mark. If none came, the loop has nothing to check and passes.
    const std::size_t heard = output_.seen[host].messages.size();
    send(host, Append{0, record(RecordType::mark, 4, 2000)});
    for (std::size_t i = heard; i < output_.seen[host].messages.size(); ++i) {
        EXPECT_FALSE(std::holds_alternative<Members>(output_.seen[host].messages[i])) << "told again with no change";
    }
    relay_.disconnected(guest);
    EXPECT_EQ(lastMembers(host), (Members{{1}, 1}));
    EXPECT_EQ(lastMembers(watcher), (Members{{1}, 1}));
    relay_.disconnected(watcher);
    EXPECT_EQ(lastMembers(host), (Members{{1}, 0}));
}

TEST_F(RelayTest, EveryDeviceGetsTheWholeLogAndEachAppend) {
    openRoom();
    EXPECT_EQ(welcome(host).device, 1u);
    EXPECT_EQ(welcome(guest).device, 2u);
    EXPECT_EQ(welcome(watcher).device, 0u);
    EXPECT_TRUE(welcome(watcher).playCode.empty()) << "a watcher learns no play code";
    EXPECT_NE(welcome(host).playCode, welcome(host).watchCode);
    // The host's copy is built by sendVia from its own messages, the other two by the relay's
    // pieces, so equality shows that both ways agree byte for byte.
    const std::string expected = logStart() + record(RecordType::mark, 3, 1000);
    EXPECT_EQ(logOf(host), expected);
    EXPECT_EQ(logOf(guest), expected);
    EXPECT_EQ(logOf(watcher), expected);

    send(host, Append{0, record(RecordType::mark, 9, 2000)});
    for (ConnectionId id : {host, guest, watcher}) {
        EXPECT_EQ(logOf(id), expected + record(RecordType::mark, 9, 2000)) << id;
        EXPECT_FALSE(closed(id)) << id;
    }
}

TEST_F(RelayTest, CodesLetInOnlyWhereTheyBelong) {
    openRoom();
    struct Case {
        JoinRoom join;
        const char* reason;
    };
    // The first two rows use real codes for the wrong purpose, and the third a well-formed code of
    // no room. The last two have the right code, so only the version can be what refuses them.
    const Case cases[] = {
        {{false, welcome(host).watchCode, version}, "no room has this play code"},
        {{true, welcome(host).playCode, version}, "no room has this watch code"},
        {{false, "bcdf-bcdf-bcdf-bcdf", version}, "no room has this play code"},
        {{false, welcome(host).playCode, "0.9"}, "the session is played with 1.0, this is 0.9"},
        {{true, welcome(host).watchCode, "0.9"}, "the session is played with 1.0, this is 0.9"},
    };
    // A refused connection is closed, so each case takes a fresh id, clear of the three already in
    // the room.
    ConnectionId next = 10;
    for (const Case& c : cases) {
        relay_.connected(next);
        send(next, c.join);
        EXPECT_TRUE(closed(next));
        EXPECT_EQ(output_.seen[next].reason, c.reason);
        ++next;
    }
    // Typed in capitals and without the dashes, a code still lets its player in.
    std::string typed = welcome(host).playCode;
    std::erase(typed, '-');
    // Works only on lower-case letters, which is why the dashes are erased first.
    for (char& c : typed) c = static_cast<char>(c - 'a' + 'A');
    relay_.connected(next);
    send(next, JoinRoom{false, typed, version});
    EXPECT_FALSE(closed(next));
    // Five joins were refused before this one and it is still device 3: a refusal uses up no
    // device number.
    EXPECT_EQ(welcome(next).device, 3u);
}

// Each bad message closes its sender with a reason; the others stay, and
// whoever leads afterwards (the guest, when the host was closed) appends,
// and every device still there receives it.
TEST_F(RelayTest, ABadMessageClosesOnlyItsSender) {
    // Later than the room's one mark (5 after 3, 1500 after 1000), so in the rows that use it the
    // record itself is in order and something else is refused.
    const std::string mark = record(RecordType::mark, 5, 1500);
    std::string damaged = mark;
    damaged.back() ^= 0x01;
    // Type, a length of 65 in one byte, then 69 zeros: more than the declared 65 bytes follow, so
    // it cannot be refused as part of a record and the length itself must be.
    std::string tooLong(1, static_cast<char>(RecordType::mark));
    tooLong += static_cast<char>(65);
    tooLong += std::string(65 + 4, '\0');
    struct Case {
        const char* name;
        ConnectionId sender;
        std::string message;
        const char* reason;
    };
    // Byte 50 in two reasons is where the refused record would begin in the room's log, after
    // logStart() and the mark at 3; a change to the size of either moves it. The rows that go back
    // change one value at a time: position 2 with a later time, then time 900 with a later
    // position. The lead out of turn gives 2 where 1 is next.
    const std::vector<Case> cases = {
        {"garbage", guest, "\xff\x01garbage", "a bad message: the message is of an unknown type"},
        {"an empty message", guest, "", "a bad message: the message is empty"},
        {"a message with bytes after it", guest, encode(RequestLead{}) + "x", "bytes follow its last field"},
        {"a watcher's key", watcher, encode(Append{0, mark}), "a watcher sends no keys and never leads"},
        {"a watcher's request", watcher, encode(RequestLead{}), "a watcher sends no keys and never leads"},
        {"a key from a player who does not lead", guest, encode(Append{0, mark}), "device 2 appended without the lead"},
        {"an append under a lead never given", host, encode(Append{1, mark}), "a lead it was never given"},
        {"a damaged record", host, encode(Append{0, damaged}), "fails its checksum"},
        {"an empty append", host, encode(Append{0, ""}), "the append holds no record"},
        {"a record too long", host, encode(Append{0, tooLong}), "(byte 50) has an impossible length"},
        {"part of a record", host, encode(Append{0, mark.substr(0, mark.size() - 1)}), "sent part of a record"},
        {"a position that goes back", host, encode(Append{0, record(RecordType::mark, 2, 1500)}),
         "(byte 50) goes back in time"},
        {"a time that goes back", host, encode(Append{0, record(RecordType::mark, 5, 900)}), "goes back in time"},
        {"a lead out of turn", host, encode(Append{0, leadRecord(2, 2, 5, 1500)}), "gives the lead out of turn"},
        {"a lead to no device of the room", host, encode(Append{0, leadRecord(1, 3, 5, 1500)}),
         "handed the lead to no other device"},
        {"a lead to device 0", host, encode(Append{0, leadRecord(1, 0, 5, 1500)}), "impossible values"},
        {"a lead to itself", host, encode(Append{0, leadRecord(1, 1, 5, 1500)}), "handed the lead to no other device"},
        {"records after a lead", host, encode(Append{0, leadRecord(1, 2, 5, 1500) + mark}),
         "appended records after handing over the lead"},
        {"a second room", guest, encode(OpenRoom{logStart()}), "in a room already"},
        {"a log start too large", guest, encode(OpenRoom{std::string(longestLogStart + 1, 'x')}),
         "longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the three ids with a new relay; without this, welcome would find the
        // codes of the previous case's room.
        output_.seen.clear();
        Relay relay(limits_, [this] { return now_; }, [this] { return nextCode(); }, output_);
        auto sendTo = [&](ConnectionId id, const DeviceMessage& m) { sendVia(relay, id, m); };
        relay.connected(host);
        sendTo(host, OpenRoom{logStart()});
        sendTo(host, Append{0, record(RecordType::mark, 3, 1000)});
        relay.connected(guest);
        sendTo(guest, JoinRoom{false, welcome(host).playCode, version});
        relay.connected(watcher);
        sendTo(watcher, JoinRoom{true, welcome(host).watchCode, version});

        // Handed over raw, since some of these bytes are no DeviceMessage that could be encoded.
        // It also bypasses sendVia, so the sender's copy of the log does not gain the refused
        // records.
        relay.received(c.sender, c.message);
        EXPECT_TRUE(closed(c.sender));
        EXPECT_NE(output_.seen[c.sender].reason.find(c.reason), std::string::npos) << output_.seen[c.sender].reason;
        std::vector<ConnectionId> others;
        for (ConnectionId id : {host, guest, watcher}) {
            if (id != c.sender) others.push_back(id);
        }
        for (ConnectionId id : others) EXPECT_FALSE(closed(id)) << id;
        // The host's departure handed the lead to the guest (lead 1).
        const bool hostGone = c.sender == host;
        const ConnectionId leader = hostGone ? guest : host;
        const std::string next = record(RecordType::mark, 20, 5000);
        // A copy, because sendTo extends the leader's own log. When the host is gone it includes
        // the lead record the room wrote, so the others are checked for that too.
        const std::string before = logOf(leader);
        sendTo(leader, Append{hostGone ? 1u : 0u, next});
        EXPECT_FALSE(closed(leader)) << output_.seen[leader].reason;
        for (ConnectionId id : others) EXPECT_EQ(logOf(id), before + next) << id;
        EXPECT_EQ(relay.rooms(), 1u);
    }
}

// The request reaches the host at once, which starts its time to hand over. One step past
// replaceAfter the change is due, quietFor says 0, and tick() makes it with no message from
// anyone. The host's append under lead 0 is then stale but not hostile, so it stays connected. It
// sends no Rejoin, yet its log must end equal to the guest's.
TEST_F(RelayTest, AnAppendUnderAnOlderLeadIsRefusedAndItsSenderTold) {
    openRoom();
    send(guest, RequestLead{});
    EXPECT_EQ(output_.seen[host].request, 2u);
    // The host does not hand over: the room gives the lead to the guest.
    now_ += session::SessionRoom::replaceAfter + 1;
    EXPECT_EQ(relay_.quietFor(), 0);
    relay_.tick();
    send(host, Append{0, record(RecordType::mark, 7, 1500)});
    EXPECT_FALSE(closed(host));
    EXPECT_EQ(output_.seen[host].stale, 1);
    // The guest leads now under lead 1, and its appends reach the others.
    send(guest, Append{1, record(RecordType::mark, 8, 1600)});
    EXPECT_FALSE(closed(guest)) << output_.seen[guest].reason;
    EXPECT_EQ(logOf(watcher), logOf(guest));
    EXPECT_EQ(logOf(host), logOf(guest));
}

TEST_F(RelayTest, AHandOverAndTheLeaderLeaving) {
    openRoom();
    send(guest, RequestLead{});
    send(host, Append{0, leadRecord(1, 2, 5, 1500)});
    EXPECT_FALSE(closed(host));
    // Output changes request only on a LeadRequest, so 0 after the guest's request means the host
    // was sent one naming device 0 once the lead was handed over.
    EXPECT_EQ(output_.seen[host].request, 0u) << "the request was served";
    send(guest, Append{1, record(RecordType::mark, 6, 1600)});
    EXPECT_FALSE(closed(guest)) << output_.seen[guest].reason;
    // The guest leaves while it leads: the room hands the lead back itself.
    relay_.disconnected(guest);
    // The guest led under 1, so the room's own record gives lead 2 to device 1, and the host must
    // append under 2 from here. The watcher, device 0, cannot be chosen.
    const replay::ReadResult read = replay::readReplay(logOf(host));
    ASSERT_FALSE(read.events.empty());
    EXPECT_EQ(read.events.back().type, RecordType::lead);
    EXPECT_EQ(read.events.back().device, 1u);
    send(host, Append{2, record(RecordType::mark, 7, 1700)});
    EXPECT_FALSE(closed(host)) << output_.seen[host].reason;
    EXPECT_EQ(logOf(watcher), logOf(host));
}

TEST_F(RelayTest, ADeviceThatRejoinsGetsTheWholeLogAgain) {
    openRoom();
    const std::string whole = logOf(guest);
    // With the copy empty, a piece at an offset other than 0 would fail the check in Output::send,
    // so only a log sent from its start can restore it.
    output_.seen[guest].log.clear();
    send(guest, Rejoin{});
    EXPECT_EQ(logOf(guest), whole);
    const auto& last = std::get<LogPiece>(output_.seen[guest].messages.back());
    EXPECT_EQ(last.offset, 0u);
}

TEST_F(RelayTest, TheRoomIsForgottenWhenItsLastDeviceLeaves) {
    openRoom();
    // Kept from before the room ends, to show that a code dies with its room. The host leaves
    // first, so the room also has to outlive its leader until the last device goes.
    const std::string code = welcome(host).playCode;
    for (ConnectionId id : {host, guest, watcher}) relay_.disconnected(id);
    EXPECT_EQ(relay_.rooms(), 0u);
    EXPECT_EQ(relay_.connections(), 0u);
    relay_.connected(9);
    send(9, JoinRoom{false, code, version});
    EXPECT_EQ(output_.seen[9].reason, "no room has this play code");
}

TEST_F(RelayTest, LimitsAreRefusedWithTheirReason) {
    limits_.rooms = 1;
    limits_.devicesPerRoom = 3;
    Relay relay(limits_, [this] { return now_; }, [this] { return nextCode(); }, output_);
    auto sendTo = [&](ConnectionId id, const DeviceMessage& m) { sendVia(relay, id, m); };
    relay.connected(host);
    sendTo(host, OpenRoom{logStart()});
    relay.connected(4);
    sendTo(4, OpenRoom{logStart()});
    EXPECT_EQ(output_.seen[4].reason, "the relay holds as many rooms as it takes (1)");
    // All three join to play, the one called watcher included. With the host, guest and watcher
    // make 3 devices, so connection 5 is one too many.
    for (ConnectionId id : {guest, watcher, ConnectionId{5}}) {
        relay.connected(id);
        sendTo(id, JoinRoom{false, welcome(host).playCode, version});
    }
    EXPECT_FALSE(closed(guest));
    EXPECT_FALSE(closed(watcher));
    EXPECT_EQ(output_.seen[5].reason, "the room holds as many devices as it takes (3)");
    // One that comes and goes is let in only so often over the room's life.
    relay.disconnected(guest);
    relay.disconnected(watcher);
    limits_.joinsPerRoom = 4;
    // The host id is used again below, and its old welcome would be found first.
    output_.seen.clear();
    Relay counted(limits_, [this] { return now_; }, [this] { return nextCode(); }, output_);
    counted.connected(host);
    counted.received(host, encode(OpenRoom{logStart()}));
    // The host counts as the first of the 4, so 20, 21 and 22 use up the rest. Each leaves before
    // the next comes, so the room is never full, and 23 is refused for the total alone.
    for (ConnectionId id = 20; id < 24; ++id) {
        counted.connected(id);
        counted.received(id, encode(JoinRoom{false, welcome(host).playCode, version}));
        if (id < 23) {
            EXPECT_FALSE(closed(id)) << id;
            counted.disconnected(id);
        }
    }
    EXPECT_EQ(output_.seen[23].reason, "the room has let in as many devices as it takes over its life (4)");
    // Before anything else, a connection opens or joins a room.
    relay.connected(6);
    sendTo(6, RequestLead{});
    EXPECT_EQ(output_.seen[6].reason, "the first message must open or join a room");
}

TEST_F(RelayTest, AFullLogEndsTheRoomWithItsReason) {
    // Room for the start and 40 bytes of records, so a few marks fill it.
    limits_.logBytes = logStart().size() + 40;
    Relay relay(limits_, [this] { return now_; }, [this] { return nextCode(); }, output_);
    relay.connected(host);
    relay.received(host, encode(OpenRoom{logStart()}));
    int64_t time = 0;
    // The bound of 100 only makes the loop end if the relay never closes the host; 99 records of
    // even one byte would pass the 40 allowed.
    for (uint64_t position = 1; !closed(host) && position < 100; ++position) {
        sendVia(relay, host, Append{0, record(RecordType::mark, position, time += 100)});
    }
    EXPECT_NE(output_.seen[host].reason.find("the room's log has reached"), std::string::npos);
    EXPECT_EQ(relay.rooms(), 0u);
}

// The text lacks the signature a log starts with, so the open fails, and the relay must keep no
// half-made room behind.
TEST_F(RelayTest, ANewRoomThatIsNoSessionIsRefused) {
    relay_.connected(host);
    send(host, OpenRoom{"not a log"});
    EXPECT_NE(output_.seen[host].reason.find("the room cannot open"), std::string::npos);
    EXPECT_EQ(relay_.rooms(), 0u);
}

}  // namespace
}  // namespace volmark::relay
