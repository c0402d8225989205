#pragma once
// The relay's rooms, whatever carries their messages: the server (or a
// test) tells it of each connection, each message and each departure, and
// it answers through an Output. Everything a room does with a session's log
// is the session's own room (program/session/session_room.hpp); the relay
// adds the codes, the watchers, the limits and the checks that let a bad
// message close only its sender.
//
// A room has a play code and a watch code, drawn independently from the
// secure random source. A player's device may append (holding the lead),
// ask for the lead, say that it has caught up and ask for the whole log
// again; a watcher's may only ask for the log again. A connection that
// breaks a rule is closed with its reason; the room goes on. The room and
// its log are forgotten when its last connection leaves. The relay never
// learns a player's address or name.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/network/relay_protocol.hpp"
#include "program/session/session_room.hpp"

namespace volmark::relay {

using ConnectionId = uint64_t;

struct RelayLimits {
    std::size_t rooms = 256;           // rooms per relay
    std::size_t devicesPerRoom = 16;   // players and watchers together
    // Devices that may join a room over its life: every player that joins
    // stays in the session's table, so one that comes and goes cannot make
    // it grow without end.
    std::size_t joinsPerRoom = 1024;
    std::size_t logBytes = 64u << 20;  // one room's log, its header included
};

class RelayOutput {
public:
    virtual ~RelayOutput() = default;
    virtual void send(ConnectionId connection, std::string message) = 0;
    // Sends the reason (a Closing message) and closes the connection. The
    // relay has forgotten the connection by then.
    virtual void close(ConnectionId connection, const std::string& reason) = 0;
};

class Relay {
public:
    // `clock`: microseconds, for the rooms' timers; `newCode`: a fresh code
    // from the secure random source.
    Relay(RelayLimits limits, std::function<int64_t()> clock, std::function<std::string()> newCode,
          RelayOutput& output);
    ~Relay();

    void connected(ConnectionId connection);
    void received(ConnectionId connection, std::string_view message);
    void disconnected(ConnectionId connection);
    // Runs the rooms' timers that are due (a leader that did not hand over).
    void tick();
    // Microseconds until tick() has something to do; INT64_MAX for never.
    int64_t quietFor() const;

    std::size_t rooms() const { return rooms_.size(); }
    std::size_t connections() const { return connections_.size(); }

private:
    struct Room;
    struct Connection {
        Room* room = nullptr;
        uint32_t device = 0;     // 0 for a watcher
        uint64_t sent = 0;       // bytes of the log it has had
        uint32_t toldRequest = 0;  // the lead request it was last told of
    };

    void refuse(ConnectionId id, const std::string& reason);
    void open(ConnectionId id, Connection& connection, const network::OpenRoom& message);
    void join(ConnectionId id, Connection& connection, const network::JoinRoom& message);
    void append(ConnectionId id, Connection& connection, const network::Append& message);
    void playerOnly(ConnectionId id, Connection& connection, const network::DeviceMessage& message);
    std::string freshCode();
    // Brings every connection of the room up to date and forgets a room that
    // has closed or emptied.
    void update(Room& room);
    void deliver(ConnectionId id, Connection& connection, Room& room);
    void forget(Room& room, const std::string& reason);
    void leaveRoom(ConnectionId id, Connection& connection);

    RelayLimits limits_;
    std::function<int64_t()> clock_;
    std::function<std::string()> newCode_;
    RelayOutput& output_;
    std::map<ConnectionId, Connection> connections_;
    std::map<Room*, std::unique_ptr<Room>> rooms_;
    std::map<std::string, Room*> byCode_;
    std::set<std::pair<int64_t, Room*>> timers_;
};

}  // namespace volmark::relay
