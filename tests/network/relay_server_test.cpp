// The relay on a real port of 127.0.0.1: devices connected through the
// WebSocket client, raw HTTP requests for the site and the handshake's
// checks, each bounded by short timeouts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/network/relay_protocol.hpp"
#include "platform/network/websocket_client.hpp"
#include "program/replay/replay_format.hpp"
#include "relay/relay_server.hpp"

namespace volmark::relay {
namespace {

using namespace network;
namespace fs = std::filesystem;

// Exercises the relay from outside, over real sockets. RunningRelay keeps a server alive on its
// own thread for one test; Device speaks the room protocol through a WebSocket client, and
// rawRequest sends plain HTTP where the status line or headers matter. Device sorts incoming
// messages by kind and rebuilds the log from its pieces, so tests can wait for one thing without
// losing another. A relay is declared before the devices that use it, so they disconnect before it
// stops.
constexpr int64_t second = 1'000'000;

// The version written here is the one JoinRoom messages have to carry, which is why the devices
// below join with "1.0".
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

// A relay on its own thread for one test.
class RunningRelay {
public:
    explicit RunningRelay(RelayServerOptions options) : server_([&] {
        options.server.port = 0;
        return options;
    }()) {
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningRelay() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    // Closes every connection with `reason` and waits for the server's end.
    void closeAndStop(const std::string& reason) {
        server_.closeAndStop(reason, 2 * second);
        thread_.join();
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(server_.port()) + "/"; }
    uint16_t port() const { return server_.port(); }

private:
    RelayServer server_;
    std::thread thread_;
};

std::unique_ptr<WebSocketClient> connectTo(const std::string& url) {
    std::string problem;
    const std::optional<ClientUrl> parts = readClientUrl(url, problem);
    EXPECT_TRUE(parts) << problem;
    // The timeout is in microseconds, two seconds here. A refused connection surfaces as an
    // exception from this function, which the test of the address limit relies on.
    return std::make_unique<WebSocketClient>(*parts, 2 * second);
}

// A device's side: the messages it got, read as the relay's.
class Device {
public:
    explicit Device(const std::string& url) : client_(connectTo(url)) {}
    void send(const DeviceMessage& m) { client_->send(encode(m)); }
    void sendRaw(std::string bytes) { client_->send(std::move(bytes)); }
    // Waits up to two seconds for a message of the kind.
    template <typename Kind>
    std::optional<Kind> next() {
        // Everything received goes into got_ first, and the oldest message of the wanted kind is
        // then taken out. Others stay queued: if a LogPiece arrives while a test waits for
        // Welcome, a later next<LogPiece>() still finds it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            for (std::string& bytes : client_->take()) {
                std::string problem;
                auto message = readRelayMessage(bytes, problem);
                EXPECT_TRUE(message) << problem;
                if (message) got_.push_back(std::move(*message));
            }
            for (auto it = got_.begin(); it != got_.end(); ++it) {
                if (auto* kind = std::get_if<Kind>(&*it)) {
                    // Copied before the erase, which destroys the element that kind points into.
                    Kind found = *kind;
                    got_.erase(it);
                    return found;
                }
            }
            // Checked only after the queue was searched, so a message that arrived just before the
            // connection closed is still returned.
            if (std::chrono::steady_clock::now() >= until || !client_->closedReason().empty()) return std::nullopt;
            client_->waitFor(20'000);
        }
    }
    // The log as its pieces came, put together at their offsets, once it
    // holds `size` bytes (or after two seconds): the relay may cut it
    // anywhere, and a device that joins while a record is on its way gets
    // that record apart.
    std::string log(std::size_t size) {
        // log_ lives as long as the device, so size is a total and not an increment: after
        // log(100), a call of log(130) waits only for the 30 new bytes. The offset check fails the
        // test if a piece is skipped or repeated.
        while (log_.size() < size) {
            std::optional<LogPiece> piece = next<LogPiece>();
            if (!piece) break;
            EXPECT_EQ(piece->offset, log_.size());
            log_ += piece->bytes;
        }
        return log_;
    }
    // Why the relay closed the connection, once it has.
    std::string closedReason() {
        // Still empty after two seconds if the connection stays open, so a test expecting a reason
        // fails instead of hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (client_->closedReason().empty() && std::chrono::steady_clock::now() < until) client_->waitFor(20'000);
        return client_->closedReason();
    }

private:
    std::unique_ptr<WebSocketClient> client_;
    std::vector<RelayMessage> got_;
    std::string log_;
};

// One HTTP request on a plain socket; the whole answer, as far as it came
// within a second.
std::string rawRequest(uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The limit applies to each recv, not to the whole exchange; a recv that times out returns -1
    // and ends the loop with whatever has arrived.
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // MSG_NOSIGNAL turns a write to a connection the relay already closed into an error return;
    // otherwise SIGPIPE would end the test program. A failed connect or send leaves the answer
    // empty.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            answer.append(buffer, got);
            // An accepted handshake stays open: its head is the whole answer.
            if (answer.starts_with("HTTP/1.1 101") && answer.find("\r\n\r\n") != std::string::npos) break;
        }
    }
    ::close(fd);
    return answer;
}

// Asking for the connection to be closed lets rawRequest finish at the end of the answer instead
// of running into its receive timeout.
std::string get(uint16_t port, const std::string& target, const std::string& method = "GET") {
    return rawRequest(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// An empty origin leaves the header out altogether, as a client that is not a browser would. The
// first 12 characters are the protocol and status, such as "HTTP/1.1 101".
std::string handshake(uint16_t port, const std::string& origin) {
    std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    return rawRequest(port, request + "\r\n").substr(0, 12);
}

TEST(RelayServer, AMatchsLogReachesPlayersAndWatchersAndABadMessageClosesOnlyItsSender) {
    RunningRelay relay({});
    Device host(relay.url());
    host.send(OpenRoom{logStart()});
    const std::optional<Welcome> welcome = host.next<Welcome>();
    ASSERT_TRUE(welcome);
    ASSERT_TRUE(host.next<LogPiece>());  // its own start, back
    host.send(Append{0, mark(3, 1000)});

    Device guest(relay.url());
    guest.send(JoinRoom{false, welcome->playCode, "1.0"});
    Device watcher(relay.url());
    watcher.send(JoinRoom{true, welcome->watchCode, "1.0"});
    const std::string first = logStart() + mark(3, 1000);
    // Both joined after the host had sent mark 3, or while it was on its way, and still have to
    // end up with the log from its first byte.
    for (Device* late : {&guest, &watcher}) EXPECT_EQ(late->log(first.size()), first);
    // A watcher's key closes the watcher alone, with its reason.
    watcher.send(Append{0, mark(4, 1100)});
    EXPECT_EQ(watcher.closedReason(), "a watcher sends no keys and never leads");
    host.send(Append{0, mark(5, 1200)});
    // The watcher's mark 4 is missing from the expected bytes, so this also checks that the
    // refused record never entered the room's log.
    EXPECT_EQ(guest.log(first.size() + mark(5, 1200).size()), first + mark(5, 1200));
    // Garbage from the guest: the guest goes, the host goes on.
    guest.sendRaw("\xff garbage");
    EXPECT_EQ(guest.closedReason(), "a bad message: the message is of an unknown type");
    host.send(Append{0, mark(6, 1300)});
    host.send(RequestLead{});  // the leader asks for nothing: the room ignores it
    Device third(relay.url());
    third.send(JoinRoom{false, welcome->playCode, "1.0"});
    // Marks 3, 5 and 6 in order: the host could still append after both the watcher and the guest
    // were closed, and the room still accepts a new player.
    const std::string whole = first + mark(5, 1200) + mark(6, 1300);
    EXPECT_EQ(third.log(whole.size()), whole);
}

// Closing the relay (the host's program ending, or volmark-relay stopped)
// tells every device of every room why, and it takes no one after.
TEST(RelayServer, ClosingTellsEveryDeviceWhy) {
    auto relay = std::make_unique<RunningRelay>(RelayServerOptions{});
    const std::string url = relay->url();
    Device host(url);
    host.send(OpenRoom{logStart()});
    const std::optional<Welcome> welcome = host.next<Welcome>();
    ASSERT_TRUE(welcome);
    Device guest(url);
    guest.send(JoinRoom{false, welcome->playCode, "1.0"});
    ASSERT_TRUE(guest.next<Welcome>());
    relay->closeAndStop("the host's program has ended");
    for (Device* device : {&host, &guest}) {
        EXPECT_EQ(device->next<Closing>().value_or(Closing{"no Closing message"}).reason,
                  "the host's program has ended");
        EXPECT_EQ(device->closedReason(), "the host's program has ended");
    }
    EXPECT_THROW(connectTo(url), std::runtime_error);
}

TEST(RelayServer, AMessageBeyondTheLimitIsRefusedByTheWebSocketLayer) {
    RunningRelay relay({});
    Device host(relay.url());
    // One byte over the limit is the smallest message that has to be refused. The wording of the
    // reason is left open; it only has to exist.
    host.sendRaw(std::string(longestMessage + 1, '\x01'));
    EXPECT_FALSE(host.closedReason().empty());
    Device other(relay.url());
    other.send(OpenRoom{logStart()});
    EXPECT_TRUE(other.next<Welcome>()) << "the relay goes on";
}

// A plain connection that asks for nothing, held open for the test.
class IdleConnection {
public:
    explicit IdleConnection(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;
    ~IdleConnection() { ::close(fd_); }

private:
    int fd_;
};

TEST(RelayServer, ConnectionsPerAddressAreBoundedDevicesAndPagesApart) {
    RelayServerOptions options;
    options.server.connectionsPerAddress = 2;
    options.server.requestsPerAddress = 2;
    RunningRelay relay(options);
    const std::string tooMany = "too many connections from this address";
    Device first(relay.url());
    Device other(relay.url());
    EXPECT_THROW(connectTo(relay.url()), std::runtime_error);
    const std::string refused = rawRequest(relay.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                                         "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                         "Sec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 429")) << refused;
    EXPECT_NE(refused.find(tooMany), std::string::npos) << refused;
    // The devices at their limit take no place from a page's requests (a
    // browser holds several open after loading the page)...
    EXPECT_NE(get(relay.port(), "/").find("no site is served here"), std::string::npos);
    // ...which have a limit of their own.
    {
        IdleConnection asking(relay.port());
        IdleConnection alsoAsking(relay.port());
        EXPECT_NE(get(relay.port(), "/").find(tooMany), std::string::npos);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string answer;
    do {
        answer = get(relay.port(), "/");
    } while (answer.find(tooMany) != std::string::npos && std::chrono::steady_clock::now() < until);
    EXPECT_NE(answer.find("no site is served here"), std::string::npos) << "the places come back: " << answer;
}

TEST(RelayServer, OnlyPagesOfItsOwnOriginMayConnect) {
    RelayServerOptions options;
    options.server.origins = {"https://play.example.org"};
    RunningRelay relay(options);
    // This origin is not in the configured list; it is accepted because it matches the address and
    // port that the handshake sends as Host.
    const std::string own = "http://127.0.0.1:" + std::to_string(relay.port());
    EXPECT_EQ(handshake(relay.port(), ""), "HTTP/1.1 101");
    EXPECT_EQ(handshake(relay.port(), own), "HTTP/1.1 101");
    EXPECT_EQ(handshake(relay.port(), "https://play.example.org"), "HTTP/1.1 101");
    EXPECT_EQ(handshake(relay.port(), "http://elsewhere.example"), "HTTP/1.1 403");
}

TEST(RelayServer, TheSiteIsServedAndNothingOutsideIt) {
    // The process id keeps test programs running at the same time apart, and remove_all clears
    // what an earlier run with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("relay-site-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "site" / "sub");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before the relay starts.
    std::ofstream(root / "site" / "index.html") << "<p>page</p>";
    std::ofstream(root / "site" / "volmark.wasm") << "wasm";
    std::ofstream(root / "site" / "sub" / "a.js") << "js";
    std::ofstream(root / "secret.txt") << "secret";
    // Two ways out of the site through links: link.txt leads straight to a file outside it, and up
    // leads to the parent directory, so /up/secret.txt names an existing file.
    fs::create_symlink(root / "secret.txt", root / "site" / "link.txt");
    fs::create_directory_symlink(root, root / "site" / "up");
    RelayServerOptions options;
    options.server.site = (root / "site").string();
    {
        // The inner block stops the relay before the directory is removed.
        RunningRelay relay(options);
        const uint16_t port = relay.port();
        struct Case {
            std::string target;
            std::string status;
            std::string type;
        };
        // An empty type means the header is not checked. In "/sub/%2e%2e/index.html" the encoded
        // dots would lead back to a file inside the site, yet 404 is expected: the parent step
        // itself is refused, not just its destination.
        const std::vector<Case> cases = {
            {"/", "200", "text/html"},
            {"/volmark.wasm", "200", "application/wasm"},
            {"/sub/a.js", "200", "text/javascript"},
            {"/link.txt", "404", ""},
            {"/up/secret.txt", "404", ""},
            {"/../secret.txt", "404", ""},
            {"/sub/%2e%2e/index.html", "404", ""},
            {"/sub/", "404", ""},
            {"/sub", "404", ""},
            {"//index.html", "404", ""},
        };
        for (const Case& c : cases) {
            const std::string answer = get(port, c.target);
            // "HTTP/1.1 " takes nine characters, so the status code is the three from index 9.
            EXPECT_EQ(answer.substr(9, 3), c.status) << c.target;
            if (!c.type.empty()) {
                EXPECT_NE(answer.find("Content-Type: " + c.type), std::string::npos) << c.target;
            }
            // Some targets contain the word themselves, so this also requires that a 404 does not
            // repeat the requested path.
            EXPECT_EQ(answer.find("secret"), std::string::npos) << c.target;
        }
        const std::string head = get(port, "/volmark.wasm", "HEAD");
        // The file holds "wasm", four bytes: a HEAD still reports the length a GET would have,
        // while the answer ends at the blank line after the headers.
        EXPECT_NE(head.find("Content-Length: 4"), std::string::npos);
        EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << "no body after a HEAD";
        EXPECT_EQ(get(port, "/", "POST").substr(9, 3), "405");
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace volmark::relay
