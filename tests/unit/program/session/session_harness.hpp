#pragma once
// Several devices of one session in one process, each on its own scripted
// backend, joined by the in-memory transport.
//
// The game keeps its state for the whole run in one place, so a process
// runs one game at a time: the device that leads runs its game, and the
// others are parked. A parked device is a follower that keeps up: its
// keyboard is still read at its scripted times (a press then asks for the
// lead), its backend's clock goes with the running one, and when it leads,
// or when the session has ended, it runs its game again from the log's
// beginning, as a device that comes back does. Every run is the real
// replica; the parking is only how one process gives way to another.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program/session/in_memory_transport.hpp"
#include "program/session/key_script.hpp"
#include "program/session/session_platform.hpp"
#include "program/session/session_room.hpp"

namespace volmark::testing {

constexpr const char* sessionVersion = "volmark test";

class SessionHarness {
public:
    struct Device {
        uint32_t id = 0;
        ScriptedMachine backend;
        KeyScript script;
        std::unique_ptr<session::InMemoryTransport> transport;
        std::unique_ptr<session::SessionPlatform> platform;
        std::vector<std::string> said;
        std::optional<int> status;  // once its game has ended
        int64_t loseAt = -1;        // the device is lost (gone without a word) at this time
        int64_t cutOffAt = -1;      // the relay takes it for lost at this time, but it runs on
        bool lost = false;
        int runs = 0;
        std::size_t inputsSeen = 0;  // of its script, while parked
    };

    // Devices 1 to scripts.size() join; device 1 starts the session from
    // the data folder `dataFolder` ("./data/" style, with its separator).
    SessionHarness(const std::string& dataFolder, std::vector<KeyScript> scripts, const std::string& keepFolder = {});
    ~SessionHarness();

    Device& device(uint32_t id) { return *devices_.at(id - 1); }
    session::SessionRoom& room() { return room_; }
    int64_t world() const { return world_; }

    // Plays until the log ends, or no device is left to lead.
    void play();
    // Then every device still there plays the whole log to its end.
    void finishAll();
    // Every device still in the session.
    std::vector<Device*> present();

private:
    void run(Device& device);
    void catchUp(Device& running);
    void pumpParked(Device& parked, bool capturing);
    int64_t quietFor(const Device& running) const;
    void lose(Device& device);

    int64_t world_ = 0;
    session::SessionRoom room_;
    std::vector<std::unique_ptr<Device>> devices_;
    Device* running_ = nullptr;
};

}  // namespace volmark::testing
