#pragma once
// The session carried over the network: a device's side of a relay
// (volmark-relay, or the one `volmark --host` runs), behind the session's
// transport interface. It sits between the session (program/session/) and
// the WebSocket client (platform/network/), which knows nothing of
// sessions, so every include points down.
//
// A leader's records go out in batches, every sixtieth of a second or at
// once when they hand the lead over; the log comes in pieces, each saying
// where in the log it starts, and after a rejoin everything up to the
// relay's new start of the log is dropped. A watcher's device is number 0:
// it never leads, and its keys never leave it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/relay_protocol.hpp"
#include "platform/network/websocket_client.hpp"
#include "program/session/transport.hpp"

namespace volmark {

struct RoomCodes {
    std::string play;   // empty for a watcher
    std::string watch;
};

class NetworkTransport : public session::Transport {
public:
    // Records a leader holds back, at most, before they go out together.
    static constexpr int64_t batchInterval = 16'667;

    // Opens a room on the relay with the start of a new session's log; or
    // joins one by its code, as a player or a watcher. Waits for the
    // relay's welcome; throws std::runtime_error saying why there is none.
    static std::unique_ptr<NetworkTransport> open(std::unique_ptr<network::WebSocketClient> client,
                                                  const std::string& logStart);
    static std::unique_ptr<NetworkTransport> join(std::unique_ptr<network::WebSocketClient> client,
                                                  const std::string& code, bool watch,
                                                  const std::string& programVersion);
    ~NetworkTransport() override;

    const RoomCodes& codes() const { return codes_; }
    bool watching() const { return device_ == 0; }
    // Who the relay last said is in the room; nothing before it has said.
    const std::optional<network::Members>& members() const { return members_; }

    uint32_t device() const override { return device_; }
    bool append(std::string_view records, uint64_t lead) override;
    void requestLead() override;
    void reportCaughtUp(bool caughtUp) override;
    void leave() override;
    void rejoin() override;
    session::Delivery receive() override;
    int64_t quietFor() override;
    void idle() override;

private:
    explicit NetworkTransport(std::unique_ptr<network::WebSocketClient> client);
    void awaitWelcome();
    void flush(bool now);
    int64_t clock() const;

    std::unique_ptr<network::WebSocketClient> client_;
    uint32_t device_ = 0;
    RoomCodes codes_;
    std::string batch_;
    uint64_t batchLead_ = 0;
    int64_t batchSince_ = 0;
    uint64_t received_ = 0;     // bytes of the log had so far
    bool restarting_ = false;   // a rejoin waits for the log's start
    uint32_t request_ = 0;
    std::optional<bool> caughtUp_;
    bool left_ = false;
    std::string closed_;
    std::optional<network::Members> members_;
    std::vector<std::string> early_;  // came with the welcome, not yet read
};

}  // namespace volmark
