#pragma once
// The session carried inside one process: each device's transport speaks to
// the room directly. Used by the tests, where every device runs on a
// scripted backend with a virtual clock; the next issues add the network's.
//
// A room in memory knows when its next message can come from itself (its
// timer); whoever drives several devices in one process adds what it knows
// of the others through its hooks.

#include <algorithm>
#include <functional>

#include "program/session/session_room.hpp"
#include "program/session/transport.hpp"

namespace volmark::session {

class InMemoryTransport : public Transport {
public:
    InMemoryTransport(SessionRoom& room, uint32_t device) : room_(room), device_(device) {}

    // Called when the device waits for the log to go on; may make it go on
    // (append what another device would), or end the wait some other way.
    std::function<void()> onIdle;
    // Microseconds until something else may happen that the device must see.
    std::function<int64_t()> quietHook;
    // Called before each look at the relay: whatever else happens by now.
    std::function<void()> onReceive;

    uint32_t device() const override { return device_; }
    bool append(std::string_view records, uint64_t lead) override { return room_.append(device_, lead, records); }
    void requestLead() override { room_.requestLead(device_); }
    void reportCaughtUp(bool caughtUp) override { room_.reportCaughtUp(device_, caughtUp); }
    void leave() override { room_.leave(device_); }
    void rejoin() override { room_.rejoin(device_); }
    Delivery receive() override {
        if (onReceive) onReceive();
        return room_.receive(device_);
    }
    int64_t quietFor() override {
        const int64_t room = room_.quietFor();
        return quietHook ? std::min(room, quietHook()) : room;
    }
    void idle() override {
        if (onIdle) onIdle();
    }

private:
    SessionRoom& room_;
    uint32_t device_;
};

}  // namespace volmark::session
