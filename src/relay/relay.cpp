/*
 * Connects devices to rooms and sends each one what it has not yet heard. received() decodes a
 * message, checks that the connection may send it now, and passes it to the room's session;
 * update() then delivers the results to the whole room and sets its timer again. Players have a
 * device number from the session, while watchers have 0 and are known only here. refuse(),
 * update() and forget() can destroy the connection or the room they are given, so callers return
 * straight after them or look the object up again.
 */
#include "relay/relay.hpp"

#include <algorithm>
#include <vector>

#include "relay/room_codes.hpp"

namespace volmark::relay {

using network::DeviceMessage;

struct Relay::Room {
    explicit Room(std::function<int64_t()> clock) : session(std::move(clock)) {}
    session::SessionRoom session;
    std::string playCode;
    std::string watchCode;
    // Players and watchers alike; the session itself counts only players.
    std::set<ConnectionId> members;
    // Must equal the time in this room's entry in `timers_`, since the entry is found and erased
    // by that pair.
    std::optional<int64_t> timer;
    std::size_t joins = 1;  // the host's opening among them
    std::optional<network::Members> told;  // who the devices last heard is in the room
};

Relay::Relay(RelayLimits limits, std::function<int64_t()> clock, std::function<std::string()> newCode,
             RelayOutput& output)
    : limits_(limits), clock_(std::move(clock)), newCode_(std::move(newCode)), output_(output) {}

Relay::~Relay() = default;

void Relay::connected(ConnectionId connection) { connections_[connection] = {}; }

void Relay::refuse(ConnectionId id, const std::string& reason) {
    auto found = connections_.find(id);
    if (found == connections_.end()) return;
    // Kept aside because leaveRoom() clears the pointer and the erase destroys the connection. The
    // update comes last: the departure may have changed the leader or emptied the room.
    Room* room = found->second.room;
    leaveRoom(id, found->second);
    connections_.erase(found);
    output_.close(id, reason);
    if (room != nullptr) update(*room);
}

void Relay::disconnected(ConnectionId connection) {
    auto found = connections_.find(connection);
    if (found == connections_.end()) return;
    Room* room = found->second.room;
    leaveRoom(connection, found->second);
    connections_.erase(found);
    if (room != nullptr) update(*room);
}

// Only takes the connection out; the caller must run update() on the room afterwards.
void Relay::leaveRoom(ConnectionId id, Connection& connection) {
    Room* room = connection.room;
    if (room == nullptr) return;
    room->members.erase(id);
    if (connection.device != 0) room->session.leave(connection.device);
    connection.room = nullptr;
}

void Relay::received(ConnectionId id, std::string_view bytes) {
    auto found = connections_.find(id);
    if (found == connections_.end()) return;
    Connection& connection = found->second;
    std::string problem;
    std::optional<DeviceMessage> message = network::readDeviceMessage(bytes, problem);
    if (!message) return refuse(id, "a bad message: " + problem);
    const bool inRoom = connection.room != nullptr;
    if (auto* m = std::get_if<network::OpenRoom>(&*message)) {
        if (inRoom) return refuse(id, "this connection is in a room already");
        return open(id, connection, *m);
    }
    if (auto* m = std::get_if<network::JoinRoom>(&*message)) {
        if (inRoom) return refuse(id, "this connection is in a room already");
        return join(id, connection, *m);
    }
    if (!inRoom) return refuse(id, "the first message must open or join a room");
    // Handled ahead of the watcher check because watchers may start over too. For a player both
    // counts go back: the session's chooses the bytes to send, and the connection's numbers the
    // pieces.
    if (std::holds_alternative<network::Rejoin>(*message)) {
        if (connection.device != 0) connection.room->session.rejoin(connection.device);
        connection.sent = 0;
        return update(*connection.room);
    }
    if (connection.device == 0) return refuse(id, "a watcher sends no keys and never leads");
    playerOnly(id, connection, *message);
}

void Relay::playerOnly(ConnectionId id, Connection& connection, const DeviceMessage& message) {
    Room& room = *connection.room;
    // Returns without the update below, since append() does its own and may already have ended the
    // connection or the room.
    if (auto* m = std::get_if<network::Append>(&message)) return append(id, connection, *m);
    if (std::holds_alternative<network::RequestLead>(message)) {
        // A second request while one waits changes nothing: the room keeps
        // one per device.
        room.session.requestLead(connection.device);
    } else if (auto* m = std::get_if<network::CaughtUp>(&message)) {
        room.session.reportCaughtUp(connection.device, m->caughtUp);
    }
    update(room);
}

// Draws until a code is unused. open() registers the play code before drawing the watch code, so
// the two of one room always differ.
std::string Relay::freshCode() {
    for (;;) {
        std::string code = newCode_();
        if (!byCode_.contains(code)) return code;
    }
}

void Relay::open(ConnectionId id, Connection& connection, const network::OpenRoom& message) {
    if (rooms_.size() >= limits_.rooms) {
        return refuse(id, "the relay holds as many rooms as it takes (" + std::to_string(limits_.rooms) + ")");
    }
    // Built outside `rooms_` until its session has opened, so a refusal drops it with nothing to
    // undo.
    auto room = std::make_unique<Room>(clock_);
    std::string problem;
    const std::optional<uint32_t> device = room->session.open(message.logStart, problem);
    if (!device) return refuse(id, "the room cannot open: " + problem);
    room->playCode = freshCode();
    byCode_[room->playCode] = room.get();
    room->watchCode = freshCode();
    byCode_[room->watchCode] = room.get();
    // Taken before the pointer is moved into `rooms_`; the room itself stays at the same address,
    // which `byCode_` and the connections rely on.
    Room& opened = *room;
    rooms_.emplace(room.get(), std::move(room));
    connection.room = &opened;
    connection.device = *device;
    opened.members.insert(id);
    // Sent before update(), so the device learns its number and the codes ahead of the member list
    // and the log.
    output_.send(id, network::encode(network::Welcome{*device, opened.playCode, opened.watchCode}));
    update(opened);
}

void Relay::join(ConnectionId id, Connection& connection, const network::JoinRoom& message) {
    const std::string code = normalizeCode(message.code);
    auto found = byCode_.find(code);
    Room* room = found == byCode_.end() ? nullptr : found->second;
    // Both kinds of code share one map, so a code that is found must also be of the kind asked
    // for: a play code does not let a device in to watch.
    if (room == nullptr || (message.watch ? room->watchCode : room->playCode) != code) {
        return refuse(id, message.watch ? "no room has this watch code" : "no room has this play code");
    }
    if (room->members.size() >= limits_.devicesPerRoom) {
        return refuse(id, "the room holds as many devices as it takes (" + std::to_string(limits_.devicesPerRoom) +
                              ")");
    }
    // Unlike the member count above, this one never goes down when a device leaves. It bounds the
    // session's list of devices, which keeps an entry for every player it let in.
    if (room->joins >= limits_.joinsPerRoom) {
        return refuse(id, "the room has let in as many devices as it takes over its life (" +
                              std::to_string(limits_.joinsPerRoom) + ")");
    }
    ++room->joins;
    uint32_t device = 0;
    if (message.watch) {
        // The session never hears of a watcher, so its version is compared here; for a player, the
        // session's join() does it.
        const std::string& played = room->session.log().header().programVersion;
        if (message.programVersion != played) {
            return refuse(id, "the session is played with " + played + ", this is " + message.programVersion);
        }
    } else {
        std::string problem;
        const std::optional<uint32_t> joined = room->session.join(message.programVersion, problem);
        if (!joined) return refuse(id, problem);
        device = *joined;
    }
    connection.room = room;
    connection.device = device;
    room->members.insert(id);
    // A watcher is given number 0 and no play code.
    const network::Welcome welcome = message.watch ? network::Welcome{0, {}, room->watchCode}
                                                   : network::Welcome{device, room->playCode, room->watchCode};
    output_.send(id, network::encode(welcome));
    update(*room);
}

void Relay::append(ConnectionId id, Connection& connection, const network::Append& message) {
    Room& room = *connection.room;
    if (message.records.empty()) return refuse(id, "the append holds no record");
    // The room's own rules, checked before it takes the append: broken here
    // they close only this connection, where the room would end itself.
    using Verdict = session::SessionRoom::AppendCheck::Verdict;
    const auto checked = room.session.checkAppend(connection.device, message.lead, message.records);
    if (checked.verdict == Verdict::refuse) return refuse(id, checked.reason);
    const std::size_t logSize = room.session.log().bytes().size();
    // A log of 900 bytes under a limit of 1000 takes 100 more but not 101. Going over ends the
    // room for everybody, not just the sender.
    if (checked.verdict == Verdict::take && logSize + message.records.size() > limits_.logBytes) {
        return forget(room, "the room's log has reached " + std::to_string(limits_.logBytes) +
                                " bytes, the most this relay keeps");
    }
    // An append under an older lead is no fault: its device was replaced and
    // hears so (stale) from the room.
    if (room.session.append(connection.device, message.lead, message.records)) {
        // Keeps the piece numbering in step with the session, which counts these bytes as already
        // sent to their author.
        connection.sent = room.session.log().bytes().size();
    }
    // Needed even when nothing was appended, because a stale verdict reaches its device only
    // through a delivery.
    update(room);
}

void Relay::deliver(ConnectionId id, Connection& connection, Room& room) {
    std::string bytes;
    bool stale = false;
    uint32_t request = 0;
    if (connection.device != 0) {
        session::Delivery delivery = room.session.receive(connection.device);
        bytes = std::move(delivery.log);
        stale = delivery.stale;
        request = delivery.request.value_or(0);
    } else {
        const std::string& log = room.session.log().bytes();
        // The watcher's place in the log is the connection's own count. The minimum keeps the
        // start within the log, as substr() throws beyond its end.
        bytes = log.substr(std::min<std::size_t>(connection.sent, log.size()));
    }
    for (std::size_t at = 0; at < bytes.size(); at += network::longestLogPiece) {
        std::string piece = bytes.substr(at, network::longestLogPiece);
        // Each piece carries the offset of its first byte. Two and a half times the longest piece
        // goes out as three messages, the last one half full.
        output_.send(id, network::encode(network::LogPiece{connection.sent, piece}));
        connection.sent += piece.size();
    }
    if (stale) output_.send(id, network::encode(network::Stale{}));
    // The session repeats a waiting request at every receive(), so only a change is sent. 0 stands
    // for none, and also tells a device that the request it heard of is no longer waiting on it.
    if (request != connection.toldRequest) {
        connection.toldRequest = request;
        output_.send(id, network::encode(network::LeadRequest{request}));
    }
}

void Relay::update(Room& room) {
    if (room.members.empty()) return forget(room, {});
    // Who is in the room, to every device whenever it changes (a device that
    // joins changes it, and so hears it too).
    network::Members members;
    for (ConnectionId id : room.members) {
        const uint32_t device = connections_.at(id).device;
        if (device == 0) {
            ++members.watchers;
        } else {
            members.players.push_back(device);
        }
    }
    // The set runs in order of connection, so sorting gives the list an order by device number.
    std::sort(members.players.begin(), members.players.end());
    if (room.told != members) {
        const std::string told = network::encode(network::RelayMessage{members});
        for (ConnectionId id : room.members) output_.send(id, told);
        room.told = std::move(members);
    }
    // Comes before the closed check, so members get the rest of the log before their connections
    // close. The lookup relies on every member having an entry in `connections_`, which is why a
    // connection leaves its room before it is erased.
    for (ConnectionId id : room.members) deliver(id, connections_.at(id), room);
    if (room.session.closed()) return forget(room, "the room closed: " + room.session.closedBecause());
    if (room.timer) timers_.erase({*room.timer, &room});
    room.timer.reset();
    // Asked after the deliveries, because handing the leader a request is what starts its time
    // limit.
    const int64_t quiet = room.session.quietFor();
    // INT64_MAX means that no request is being timed; adding it to the clock would overflow.
    if (quiet != INT64_MAX) {
        room.timer = clock_() + quiet;
        timers_.insert({*room.timer, &room});
    }
}

void Relay::forget(Room& room, const std::string& reason) {
    // Moved out first, so the loop runs over a set that belongs to this call. Each connection is
    // erased before its output is closed, so a later disconnected() for it finds nothing to do.
    const std::set<ConnectionId> members = std::move(room.members);
    room.members.clear();
    for (ConnectionId id : members) {
        connections_.erase(id);
        output_.close(id, reason);
    }
    if (room.timer) timers_.erase({*room.timer, &room});
    byCode_.erase(room.playCode);
    byCode_.erase(room.watchCode);
    // Last, because it destroys the room: by now no code, timer or connection points to it, and
    // `room` must not be used after this.
    rooms_.erase(&room);
}

void Relay::tick() {
    const int64_t now = clock_();
    // Collected first, since update() erases and inserts entries in `timers_` and would disturb a
    // loop over it.
    std::vector<Room*> due;
    for (auto it = timers_.begin(); it != timers_.end() && it->first <= now; ++it) due.push_back(it->second);
    // Each is looked at once: the room sets its next time itself.
    for (Room* room : due) {
        // Looks up the pointer's value without reading the room, so it works even for one that is
        // gone.
        if (rooms_.contains(room)) update(*room);
    }
}

// The earliest time is at the front of `timers_`. With 5,000,000 there and the clock at 4,200,000
// the wait is 800,000; an overdue timer gives 0.
int64_t Relay::quietFor() const {
    if (timers_.empty()) return INT64_MAX;
    return std::max<int64_t>(0, timers_.begin()->first - clock_());
}

}  // namespace volmark::relay
