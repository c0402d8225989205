#pragma once
// A device's connection to a relay: one WebSocket (ws://HOST:PORT/PATH, or
// wss:// through TLS), run by a thread of its own, so that the relay's
// pings are answered and its messages gathered while the game is busy. The
// game's thread sends, takes what came, and may wait for the next message.
// Nothing of Boost shows here (websocket_io.cpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace volmark::network {

struct ClientUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string path = "/";
};
// "ws://host:port/path" read into its parts; empty with `problem` for
// anything else (the port defaults to 80 for ws://, 443 for wss://).
std::optional<ClientUrl> readClientUrl(const std::string& url, std::string& problem);

class WebSocketClient {
public:
    // Connects within `timeout` microseconds; throws std::runtime_error
    // saying why it cannot. Over wss:// the relay's certificate must be
    // made out to the URL's host and signed by an authority of the
    // system's store, or of the PEM file `caFile` when one is named;
    // there is no way round either check.
    WebSocketClient(const ClientUrl& url, int64_t timeout, const std::string& caFile = {});
    ~WebSocketClient();

    // Queues a message; it goes out in order.
    void send(std::string message);
    // The messages that came since the last look, in order.
    std::vector<std::string> take();
    // Waits up to `microseconds` for a message (or the end); true when one
    // is there to take.
    bool waitFor(int64_t microseconds);
    // Why the connection ended; empty while it is open.
    std::string closedReason() const;
    // Closes the connection (sending what is queued first).
    void close();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace volmark::network
