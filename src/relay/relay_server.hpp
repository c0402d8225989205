#pragma once
// A relay on the network: the rooms (relay.hpp) on a WebSocket server
// (platform/network/websocket_server.hpp), the one volmark-relay runs and
// the one `volmark --host` runs inside the program.

#include <cstdint>
#include <string>

#include "platform/network/websocket_server.hpp"
#include "relay/relay.hpp"

namespace volmark::relay {

// The port a relay listens at unless told otherwise.
constexpr uint16_t defaultPort = 8470;

struct RelayServerOptions {
    network::ServerOptions server;
    RelayLimits limits;
};

class RelayServer : private network::ServerHandler, private RelayOutput {
public:
    // Listens at once; throws std::runtime_error saying why it cannot.
    explicit RelayServer(RelayServerOptions options);
    ~RelayServer() override;

    std::string address() const { return server_.address(); }
    uint16_t port() const { return server_.port(); }
    // Serves until stop() (which any thread may call).
    void run() { server_.run(*this); }
    void stop() { server_.stop(); }
    // Closes every room, each device told `reason`, then stops (within
    // `within` microseconds at most); any thread may call it.
    void closeAndStop(const std::string& reason, int64_t within) { server_.closeAndStop(reason, within); }
    std::string deliveryTimes() const { return server_.deliveryTimes(); }

private:
    void connected(uint64_t connection) override;
    void received(uint64_t connection, std::string message) override;
    void disconnected(uint64_t connection) override;
    void tick() override;
    int64_t quietFor() override;
    void send(ConnectionId connection, std::string message) override;
    void close(ConnectionId connection, const std::string& reason) override;

    network::WebSocketServer server_;
    Relay relay_;
};

}  // namespace volmark::relay
