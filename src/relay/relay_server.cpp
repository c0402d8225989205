/*
 * Joins the WebSocket server to the rooms: events that run() brings from server_ go on to relay_,
 * and what relay_ answers comes back through send() and close() to server_.
 */
#include "relay/relay_server.hpp"

#include <chrono>

#include "relay/room_codes.hpp"

namespace volmark::relay {

namespace {

// The steady clock never goes back, so setting the system's time cannot upset the rooms' timers.
int64_t steadyMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// relay_ holds this object as its output, and server_, declared first, outlives it.
RelayServer::RelayServer(RelayServerOptions options)
    : server_(std::move(options.server)), relay_(options.limits, steadyMicroseconds, newRoomCode, *this) {}

RelayServer::~RelayServer() = default;

void RelayServer::connected(uint64_t connection) { relay_.connected(connection); }
void RelayServer::received(uint64_t connection, std::string message) { relay_.received(connection, message); }
void RelayServer::disconnected(uint64_t connection) { relay_.disconnected(connection); }
void RelayServer::tick() { relay_.tick(); }
int64_t RelayServer::quietFor() { return relay_.quietFor(); }
void RelayServer::send(ConnectionId connection, std::string message) { server_.send(connection, std::move(message)); }
void RelayServer::close(ConnectionId connection, const std::string& reason) { server_.close(connection, reason); }

}  // namespace volmark::relay
