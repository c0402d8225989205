// The session's transport over a real relay on 127.0.0.1: a room opened and
// joined through it, a leader's records batched and delivered, a rejoin
// that starts the log again, and a watcher whose keys never leave it.

#include "program/network_transport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "program/replay/replay_format.hpp"
#include "relay/relay_server.hpp"

namespace volmark {
namespace {

// Drives NetworkTransport against a live relay and compares the logs that come out byte for byte.
// The relay runs on a thread of its own, while the test body moves one transport at a time by
// calling gather, which polls receive and idle. A host opens its room with a signature and header
// naming version 1.0, so expected logs begin with those same bytes, followed by the marks the host
// appended.
std::string logStart() {
    replay::Header header;
    header.programVersion = "1.0";
    return std::string(replay::signature) + replay::encodeHeader(header);
}

std::string mark(uint64_t position, int64_t time) {
    replay::Event event;
    event.type = replay::RecordType::mark;
    event.position = position;
    event.time = time;
    return replay::encodeEvent(event);
}

class TransportTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which client() reads back. The lambda fills the
    // options inside the initializer because server_ needs them at construction, before the thread
    // starts.
    TransportTest() : server_([] {
        relay::RelayServerOptions options;
        options.server.port = 0;
        return options;
    }()) {
        thread_ = std::thread([this] { server_.run(); });
    }
    // stop() has to come before join(), which would otherwise wait forever for run() to return.
    ~TransportTest() override {
        server_.stop();
        thread_.join();
    }
    std::unique_ptr<network::WebSocketClient> client() {
        std::string problem;
        const std::string url = "ws://127.0.0.1:" + std::to_string(server_.port()) + "/";
        return std::make_unique<network::WebSocketClient>(*network::readClientUrl(url, problem), 2'000'000);
    }
    // What comes to `transport` within two seconds, until `enough` holds.
    static session::Delivery gather(NetworkTransport& transport, std::size_t logBytes) {
        session::Delivery all;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Only log bytes, a closing reason or the deadline end the loop. A lead request is merely
        // remembered, so a caller that waits for one passes 1 and may use up the two seconds.
        while (std::chrono::steady_clock::now() < until && all.log.size() < logBytes && all.closed.empty()) {
            session::Delivery d = transport.receive();
            all.log += d.log;
            all.stale = all.stale || d.stale;
            if (d.request) all.request = d.request;
            all.closed = d.closed;
            transport.idle();
        }
        return all;
    }

    relay::RelayServer server_;
    std::thread thread_;
};

TEST_F(TransportTest, ALeadersBatchesReachTheOthersAndARejoinStartsAgain) {
    auto host = NetworkTransport::open(client(), logStart());
    EXPECT_EQ(host->device(), 1u);
    EXPECT_FALSE(host->codes().play.empty());
    EXPECT_EQ(gather(*host, logStart().size()).log, logStart());
    auto guest = NetworkTransport::join(client(), host->codes().play, false, "1.0");
    auto watcher = NetworkTransport::join(client(), host->codes().watch, true, "1.0");
    EXPECT_EQ(guest->device(), 2u);
    EXPECT_TRUE(watcher->watching());
    // A watcher asks for nothing and appends nothing: the relay would close it.
    watcher->requestLead();
    watcher->reportCaughtUp(true);
    EXPECT_TRUE(watcher->append(mark(1, 10), 0));

    // The watcher's mark at position 1 is absent here, so a leaked watcher record would break the
    // comparisons below.
    const std::string records = mark(2, 100) + mark(3, 200) + mark(4, 300);
    host->append(mark(2, 100), 0);
    host->append(mark(3, 200), 0);
    host->append(mark(4, 300), 0);
    gather(*host, 1);  // the batch goes once its sixtieth of a second has passed
    const std::string whole = logStart() + records;
    EXPECT_EQ(gather(*guest, whole.size()).log, whole);
    session::Delivery watched = gather(*watcher, whole.size());
    EXPECT_EQ(watched.log, whole);
    EXPECT_TRUE(watched.closed.empty()) << watched.closed;

    guest->requestLead();
    EXPECT_EQ(gather(*host, 1).request, 2u);
    guest->rejoin();
    // gather starts from an empty string, so equality means the log came again from its first
    // byte, not just from where the guest had stopped.
    EXPECT_EQ(gather(*guest, whole.size()).log, whole);
}

TEST_F(TransportTest, AWrongCodeIsRefusedWithTheRelaysReason) {
    auto host = NetworkTransport::open(client(), logStart());
    try {
        // join reports a refusal by throwing. The test catches the exception itself because it
        // checks the relay's exact wording.
        NetworkTransport::join(client(), "bcdf-bcdf-bcdf-bcdf", false, "1.0");
        ADD_FAILURE() << "joined with a wrong code";
    } catch (const std::runtime_error& refused) {
        EXPECT_STREQ(refused.what(), "no room has this play code");
    }
    try {
        // The play code is right this time, so only the version differs from the 1.0 in the host's
        // header.
        NetworkTransport::join(client(), host->codes().play, false, "0.9");
        ADD_FAILURE() << "joined with another version";
    } catch (const std::runtime_error& refused) {
        EXPECT_STREQ(refused.what(), "the session is played with 1.0, this is 0.9");
    }
}

}  // namespace
}  // namespace volmark
