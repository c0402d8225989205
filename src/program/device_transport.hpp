#pragma once
// This device's side of a session over the network as the program runs it:
// the relay's transport (network_transport.hpp) with what the device tells
// its player around it, on the desktop and in the browser page alike.
//
// After every look at the relay it reports who leads, which devices it has
// heard of and what the device shows (a page puts it in its panel), and it
// times the first catching up of a device that joined a session under way
// (frames played and the time they took), which the device says once.
//
// A device that cannot lead well for a while (a hidden browser page, whose
// timers the browser slows to one a second, or a locked phone, which stops
// them) leaves the lead as a lost leader does: it closes its connection, and
// the relay hands the lead to another device at once. Only a device with
// another player in the room does so (as the relay says, or one it has
// heard of before the relay has said); alone in its room it would end the
// room, or leave it without a leader. While it cannot lead it tells the
// relay it is not caught up, so that a lost leader's lead never comes to
// it. Once it can lead again it joins the room anew by its play code and
// runs its game again from the log, as a follower.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program/network_transport.hpp"
#include "program/session/session_platform.hpp"
#include "program/session/transport.hpp"

namespace volmark {

struct DeviceStatus {
    uint32_t device = 0;  // 0 for a watcher
    uint32_t leader = 0;
    bool leading = false;
    bool away = false;   // left the lead and is not back in the room yet
    bool caughtUp = false;
    std::set<uint32_t> devices;  // the players this device has heard of, itself among them
    // Who the relay says is in the room now: the players, and how many watch.
    bool membersKnown = false;
    std::vector<uint32_t> present;
    uint64_t watchers = 0;
    uint64_t frames = 0;
    uint64_t frameDigest = 0;     // the last frame this device showed
    uint64_t logFrameDigest = 0;  // the log's last frame
    bool operator==(const DeviceStatus&) const = default;
};

struct CatchUp {
    uint64_t frames = 0;
    int64_t microseconds = 0;
};

class DeviceTransport : public session::Transport {
public:
    struct Hooks {
        // Whether the device can lead well now; always when empty.
        std::function<bool()> canLead;
        // Waits until the device can lead again (or a while), giving the
        // system its time meanwhile.
        std::function<void()> awaitCanLead;
        // A fresh transport in the same room as a player; throws
        // std::runtime_error saying why there is none.
        std::function<std::unique_ptr<NetworkTransport>()> joinAgain;
        // Told when the status changed.
        std::function<void(const DeviceStatus&)> status;
        // Told once, when a device that joined under way has caught up.
        std::function<void(const CatchUp&)> caughtUp;
    };

    DeviceTransport(std::unique_ptr<NetworkTransport> network, Hooks hooks);

    // The replica over this transport, whose state the status tells.
    void attach(const session::SessionPlatform& platform) { platform_ = &platform; }
    NetworkTransport& network() { return *network_; }

    uint32_t device() const override { return network_->device(); }
    bool append(std::string_view records, uint64_t lead) override;
    void requestLead() override { network_->requestLead(); }
    void reportCaughtUp(bool caughtUp) override;
    void leave() override { network_->leave(); }
    void rejoin() override;
    session::Delivery receive() override;
    int64_t quietFor() override { return network_->quietFor(); }
    void idle() override { network_->idle(); }

private:
    bool mayLeaveLead() const;
    session::Delivery leaveUntilBack();
    void report();
    void timeCatchUp();
    int64_t clock() const;

    std::unique_ptr<NetworkTransport> network_;
    Hooks hooks_;
    const session::SessionPlatform* platform_ = nullptr;
    std::set<uint32_t> heardOf_;
    std::optional<bool> caughtUp_;    // what the replica last said
    bool toldNotCaughtUp_ = false;   // said so while it could not lead
    bool fresh_ = false;             // joined anew: the whole log comes by itself
    bool away_ = false;
    DeviceStatus last_;
    bool reported_ = false;
    std::optional<int64_t> logSince_;  // when the first bytes of the log came
    bool behind_ = false;  // the replica was behind the log once it came
    bool timed_ = false;
    int64_t reportedAt_ = 0;
};

}  // namespace volmark
