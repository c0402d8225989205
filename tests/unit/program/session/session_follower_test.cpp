// A device that follows a session it did not lead: fed the log in pieces of
// any size, early or late, it plays the same game as the log's replay and
// comes to the same verdict; it keeps to the log's pace when the log comes
// live and catches up at full speed when it joins late; a difference of one
// frame stops it with "desync at frame N" and keeps both logs.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program/replay/record_reader.hpp"
#include "program/replay/replay_digest.hpp"
#include "program/run_game.hpp"
#include "program/session/session_fixture.hpp"
#include "program/session/session_replica.hpp"

namespace volmark::testing {
namespace {

using replay::Event;
using replay::RecordType;

// The relay for one follower, giving it a finished log in pieces: the first
// `head` bytes at once, then a piece of `piece` bytes (0: a record) each
// time it waits, or, when `live`, the records of the next second whenever
// this device's clock has reached the first of them: so a follower that
// did not keep the log's pace would show frames up to a second early.
class FeedTransport : public session::Transport {
public:
    FeedTransport(std::string log, std::size_t head, std::size_t piece, bool live, const ScriptedMachine& clock)
        : log_(std::move(log)), piece_(piece), live_(live), clock_(clock) {
        replay::RecordReader reader;
        reader.feed(log_);
        for (replay::RecordReader::Step step; (step = reader.next()) != replay::RecordReader::Step::more;) {
            if (step == replay::RecordReader::Step::refused) break;
            ends_.push_back(reader.offset());
            times_.push_back(step == replay::RecordReader::Step::event ? reader.event().time : 0);
        }
        given_ = std::min(head, log_.size());
        pending_ = log_.substr(0, given_);
    }

    uint32_t device() const override { return 2; }
    bool append(std::string_view, uint64_t) override { return false; }
    void requestLead() override { ++requests; }
    void reportCaughtUp(bool) override {}
    void leave() override { left = true; }
    void rejoin() override {}
    session::Delivery receive() override {
        session::Delivery delivery;
        delivery.log = std::move(pending_);
        pending_.clear();
        return delivery;
    }
    int64_t quietFor() override {
        if (!live_ || given_ >= log_.size()) return INT64_MAX;
        return std::max<int64_t>(0, timeOfNext() - clock_.now());
    }
    void idle() override {
        if (given_ >= log_.size()) return;
        if (live_ && timeOfNext() > clock_.now()) return;
        std::size_t upTo = given_ + piece_;
        if (piece_ == 0 || live_) {
            const auto record = std::upper_bound(ends_.begin(), ends_.end(), given_);
            upTo = record == ends_.end() ? log_.size() : *record;
        }
        const int64_t next = timeOfNext();
        for (const int64_t batchEnd = next == INT64_MAX ? next : next + 1'000'000; live_ && upTo < log_.size();) {
            const auto record = std::upper_bound(ends_.begin(), ends_.end(), upTo);
            if (record == ends_.end() || times_[static_cast<std::size_t>(record - ends_.begin())] > batchEnd) break;
            upTo = *record;
        }
        upTo = std::min(upTo, log_.size());
        pending_ += log_.substr(given_, upTo - given_);
        given_ = upTo;
    }

    int requests = 0;
    bool left = false;

private:
    int64_t timeOfNext() const {
        const auto record = std::upper_bound(ends_.begin(), ends_.end(), given_);
        return record == ends_.end() ? INT64_MAX : times_[static_cast<std::size_t>(record - ends_.begin())];
    }

    std::string log_;
    std::size_t piece_;
    bool live_;
    const ScriptedMachine& clock_;
    std::vector<uint64_t> ends_;   // where each record ends
    std::vector<int64_t> times_;   // and its time
    std::size_t given_ = 0;
    std::string pending_;
};

struct Followed {
    int status = -1;
    std::vector<std::string> said;
    std::vector<HeadlessPlatform::Frame> frames;  // as its backend showed them
    int64_t endedAt = 0;                          // its clock when the game ended
};

Followed follow(const std::string& log, std::size_t head, std::size_t piece, bool live = false,
                const std::string& keep = {}, const std::string& version = {}) {
    ScriptedMachine backend;
    backend.setTimeLimit(1'800'000'000);
    FeedTransport transport(log, head, piece, live, backend);
    session::SessionPlatform::Options options;
    options.time = [&] { return backend.now(); };
    Followed followed;
    options.say = [&](const std::string& line) { followed.said.push_back(line); };
    options.keepFolder = keep;
    options.programVersion = version;
    session::SessionPlatform platform(backend, transport, options);
    std::string problem;
    followed.status = session::runReplica(
        platform, [](Platform& game, const std::string& data) { return runGame(game, data); }, "", problem);
    if (!problem.empty()) followed.said.push_back(problem);
    followed.frames = backend.frames();
    followed.endedAt = backend.now();
    EXPECT_EQ(platform.log().bytes(), log.substr(0, platform.log().bytes().size()));
    return followed;
}

// Where each record of the log ends.
std::vector<uint64_t> recordEnds(const std::string& log) {
    replay::RecordReader reader;
    reader.feed(log);
    std::vector<uint64_t> ends;
    while (reader.next() != replay::RecordReader::Step::more && !reader.refused()) ends.push_back(reader.offset());
    return ends;
}

class SessionFollowerTest : public SessionTest {
protected:
    // A whole session led by one device, and what its backend showed.
    std::string lead(const char* keys, std::vector<HeadlessPlatform::Frame>* frames = nullptr) {
        const KeyScript script = readKeyScript(std::filesystem::path(VOLMARK_SOURCE_DIR) / "tests/replays" / keys);
        SessionHarness session("./data/", {script});
        session.play();
        if (frames != nullptr) *frames = session.device(1).backend.frames();
        return session.room().log().bytes();
    }
};

TEST_F(SessionFollowerTest, FedInAnyPiecesItComesToTheReplaysVerdict) {
    const std::string log = lead("options_edit_and_done.keys");
    const std::string verdict = verdictOf(log);
    ASSERT_TRUE(verdict.ends_with(" frames match")) << verdict;
    struct Case {
        const char* what;
        std::size_t head, piece;
    };
    const Case cases[] = {{"a byte at a time", 0, 1}, {"a record at a time", 0, 0}, {"the whole log", log.size(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Followed followed = follow(log, c.head, c.piece);
        EXPECT_EQ(followed.status, 0);
        EXPECT_EQ(followed.said, std::vector<std::string>{verdict});
    }
}

// One frame's digest changed in the log: the replay names the frame, and the
// follower stops there with "desync at frame N", keeping the log as it
// came and as it ran it, which differ in that frame alone.
TEST_F(SessionFollowerTest, AFrameThatDiffersIsADesyncAndBothLogsAreKept) {
    const std::string log = lead("setup_typed_names.keys");
    replay::ReadResult read = replay::readReplay(log);
    std::size_t frames = 0;
    std::string changed = std::string(replay::signature) + replay::encodeHeader(read.header);
    Event original;
    for (Event& event : read.events) {
        if (event.type == RecordType::frame && ++frames == 20) {
            original = event;
            event.digest ^= 1;
        }
        changed += replay::encodeEvent(event);
    }
    ASSERT_GT(frames, 20u);
    const std::string verdict = verdictOf(changed);
    EXPECT_EQ(verdict.rfind("frame 20 at ", 0), 0u) << verdict;

    const std::string keep = (folder() / "kept").string();
    std::filesystem::create_directory(keep);
    for (std::size_t piece : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(piece);
        const Followed followed = follow(changed, 0, piece, false, keep);
        EXPECT_EQ(followed.status, 1);
        ASSERT_GE(followed.said.size(), 1u);
        EXPECT_EQ(followed.said[0], "desync at frame 20");
    }
    auto contents = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    EXPECT_EQ(contents(keep + "/desync-device2-received.vmr").substr(0, 2000), changed.substr(0, 2000));
    const replay::ReadResult own = replay::readReplay(contents(keep + "/desync-device2-own.vmr"));
    ASSERT_EQ(own.outcome, replay::ReadOutcome::cutShort) << own.problem;
    EXPECT_EQ(own.events.back(), original);
    EXPECT_TRUE(std::filesystem::exists(keep + "/desync-device2-2-received.vmr"));
}

// What the relay delivers is checked as it comes: a damaged or hostile log
// closes the session on this device with the reason, and nothing of it is
// played past the damage.
TEST_F(SessionFollowerTest, ADamagedLogClosesTheSessionWithItsReason) {
    const std::string log = lead("setup_typed_names.keys");
    const std::vector<uint64_t> ends = recordEnds(log);
    std::string damaged = log;
    damaged[ends[ends.size() / 2] - 1] ^= 1;  // a checksum in the middle
    std::string oversized(replay::signature);
    oversized += static_cast<char>(RecordType::header);
    for (uint64_t length = replay::longestHeader + 1; length != 0; length >>= 7) {
        oversized += static_cast<char>((length & 0x7F) | (length >> 7 != 0 ? 0x80 : 0));
    }
    oversized += std::string(4096, 'x');
    struct Case {
        const char* what;
        std::string log;
        std::string said;
    };
    const Case cases[] = {
        {"a record that fails its checksum", damaged,
         "the session closed: its log is damaged: record " + std::to_string(ends.size() / 2) + " (byte " +
             std::to_string(ends[ends.size() / 2 - 1]) + ") fails its checksum"},
        {"an oversized header", oversized, "the session closed: its log is damaged: its header is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Followed followed = follow(c.log, 0, 0);
        EXPECT_EQ(followed.status, 1);
        ASSERT_FALSE(followed.said.empty());
        EXPECT_EQ(followed.said.front(), c.said);
    }
    // A log of another program's version is not played, even if the relay
    // let it through.
    const Followed other = follow(log, 0, 0, false, {}, "volmark 0.9");
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.said, std::vector<std::string>{"the session is played with volmark test, this is volmark 0.9"});
    EXPECT_TRUE(other.frames.empty());
}

// Joining at any point of a session, a device takes the whole log so far,
// catches up and follows on: every frame it shows from then on is the
// leader's.
TEST_F(SessionFollowerTest, ALateJoinerCatchesUpAndShowsTheLeadersFrames) {
    std::vector<HeadlessPlatform::Frame> leaders;
    const std::string log = lead("match_to_a_winner.keys", &leaders);
    const std::vector<uint64_t> ends = recordEnds(log);
    ASSERT_GT(ends.size(), 100u);
    for (std::size_t at : {std::size_t{1}, std::size_t{12}, ends.size() / 3, ends.size() / 2, ends.size() - 2}) {
        SCOPED_TRACE("joined after record " + std::to_string(at));
        const Followed followed = follow(log, ends[at - 1], 0, true);
        EXPECT_EQ(followed.status, 0);
        ASSERT_EQ(followed.frames.size(), leaders.size());
        for (std::size_t i = 0; i < leaders.size(); ++i) {
            ASSERT_EQ(followed.frames[i].hash, leaders[i].hash) << "frame " << i + 1;
        }
    }
}

// Fed as the leader appends, a follower shows each frame when the leader
// did, give or take a mark's interval; one that joins half-way shows what
// it missed at once, and then keeps pace too; both end with the log.
TEST_F(SessionFollowerTest, ItKeepsToTheLogsPaceAndCatchesUpAtFullSpeed) {
    std::vector<HeadlessPlatform::Frame> leaders;
    const std::string log = lead("match_to_a_winner.keys", &leaders);
    const std::vector<uint64_t> ends = recordEnds(log);
    const int64_t end = replay::readReplay(log).events.back().time;
    const int64_t mark = session::SessionPlatform::markInterval;
    for (std::size_t at : {std::size_t{1}, ends.size() / 2}) {
        SCOPED_TRACE("joined after record " + std::to_string(at));
        const std::vector<Event> before = replay::readReplay(log.substr(0, ends[at - 1])).events;
        const int64_t joined = before.empty() ? 0 : before.back().time;
        const Followed followed = follow(log, ends[at - 1], 0, true);
        ASSERT_EQ(followed.frames.size(), leaders.size());
        for (std::size_t i = 0; i < leaders.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            if (leaders[i].at < joined) {
                EXPECT_LT(followed.frames[i].at, 100'000);
            } else {
                EXPECT_GE(followed.frames[i].at - leaders[i].at, -mark);
                EXPECT_LE(followed.frames[i].at - leaders[i].at, 2 * mark);
            }
        }
        EXPECT_LE(followed.endedAt - end, 2 * mark);
    }
}

}  // namespace
}  // namespace volmark::testing
