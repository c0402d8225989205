#pragma once
// A WebSocket server on one port that also serves a site's files: what the
// relay runs on. Boost.Beast on Asio, all of it in websocket_io.cpp (slow to
// compile, so in one file); nothing of Boost shows here.
//
// Every connection is checked before the handler hears of it: the
// handshake and the HTTP request within `handshakeTimeout`, at most
// `connectionsPerAddress` WebSocket connections open from one address and
// `requestsPerAddress` more that ask for the site's files or a handshake (a
// browser keeps several open a while after loading a page, and they must
// not take the devices' places), an Origin header (sent by
// browsers only) that names this server's own host or one of `origins`,
// messages of at most network::longestMessage with compression off, and an
// idle connection (no answer to the server's pings) closed after
// `idleTimeout`. A client that reads too slowly, with more than
// `longestQueue` bytes waiting for it, is closed too. Whatever is refused
// hears why (an HTTP status and a line, or a Closing message and the
// WebSocket close reason).
//
// Requests that are no WebSocket handshake are served from `site` (GET and
// HEAD only; site_files.hpp says what may be served), or refused when there
// is no site.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace volmark::network {

struct ServerOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port
    std::string site;   // the folder to serve; empty: none
    std::vector<std::string> origins;  // allowed besides http(s)://<this server's host>
    std::size_t connectionsPerAddress = 16;
    std::size_t requestsPerAddress = 32;
    int64_t handshakeTimeout = 10'000'000;  // microseconds
    int64_t idleTimeout = 30'000'000;
    std::size_t longestQueue = 64u << 20;
    // A test option: every message waits this long before it is handled,
    // and again before it goes out.
    int64_t delay = 0;
    // For the measurements: each message's time from the end of the read
    // that brought what it answers to the end of its write, kept and
    // summed up by deliveryTimes().
    bool measure = false;
};

class ServerHandler {
public:
    virtual ~ServerHandler() = default;
    virtual void connected(uint64_t connection) = 0;
    virtual void received(uint64_t connection, std::string message) = 0;
    // The connection went (the device left, or the server closed it).
    virtual void disconnected(uint64_t connection) = 0;
    // Called when quietFor() has passed; microseconds, INT64_MAX for never.
    virtual void tick() = 0;
    virtual int64_t quietFor() = 0;
};

class WebSocketServer {
public:
    // Listens at once; throws std::runtime_error saying why it cannot.
    explicit WebSocketServer(ServerOptions options);
    ~WebSocketServer();

    // Where it listens: "127.0.0.1" and the port it got.
    std::string address() const;
    uint16_t port() const;

    // Serves until stop(); the handler is called on this thread only.
    void run(ServerHandler& handler);
    // From any thread: closes every connection and makes run() return.
    void stop();
    // From any thread: takes no more connections, closes every open one
    // with `reason` (a Closing message, then the WebSocket close), and
    // makes run() return once they have gone, or after `within`
    // microseconds whatever they do.
    void closeAndStop(const std::string& reason, int64_t within);

    // For the handler, on run()'s thread: a message to a connection, and a
    // connection closed with a reason (sent as a Closing message first).
    void send(uint64_t connection, std::string message);
    void close(uint64_t connection, const std::string& reason);

    // How many connections are open now, for the measurements.
    std::size_t connections() const;
    // With `measure`: "N deliveries, from arrival to written: median A ms,
    // 99th percentile B ms"; call after run() has returned.
    std::string deliveryTimes() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace volmark::network
