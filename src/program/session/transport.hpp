#pragma once
// What a replica needs from whatever carries the session between devices:
// the relay's side of one device. This issue has only the in-memory one
// (in_memory_transport.hpp), for tests; the network's come later and keep
// to the same few calls.
//
// The relay keeps the log, orders the lead requests, checks every append
// (the lead number it is made under, the records themselves) and replaces a
// leader that is lost or does not hand over in time (session_room.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace volmark::session {

// What came from the relay since the last look.
struct Delivery {
    std::string log;                   // bytes of the log, in order, none twice
    std::optional<uint32_t> request;   // for the leader: the device whose request waits first
    bool stale = false;                // an append was refused: this device no longer leads
    std::string closed;                // not empty: the session has ended for this device, and why
};

class Transport {
public:
    virtual ~Transport() = default;

    // This device's number in the session (devices count from 1).
    virtual uint32_t device() const = 0;
    // Appends whole records to the log, made while holding the lead number
    // `lead`. False when refused because another device leads by now (the
    // append is dropped and `stale` comes with the next delivery).
    virtual bool append(std::string_view records, uint64_t lead) = 0;
    // Asks for the lead once; the request waits in order behind others.
    virtual void requestLead() = 0;
    // Whether this device has read the log up to its end (a lost leader's
    // lead goes to a device that has).
    virtual void reportCaughtUp(bool caughtUp) = 0;
    // The device leaves the session (its window closed, it stopped).
    virtual void leave() = 0;
    // The device takes the whole log again from its start with the next
    // delivery: a leader whose append was refused runs its game again from
    // the log, as a device that comes back does.
    virtual void rejoin() = 0;
    virtual Delivery receive() = 0;

    // How long, in microseconds, this device may spend in one wait of its
    // backend before something may come that it must see: a transport that
    // knows when its next message is due (or can end a wait when one comes)
    // says so, one that cannot gives a short slice. Waits are cut there.
    virtual int64_t quietFor() = 0;
    // The device has nothing to do but wait for the log to go on (a follower
    // at its end). Returns once something may have come; the device then
    // looks with receive().
    virtual void idle() = 0;
};

}  // namespace volmark::session
