/*
 * Runs several devices' games in turn by throwing an exception out of the one that has to wait.
 * play() looks up the log's leader and run() plays its game, while the transport's hooks call
 * catchUp, which moves the shared clock world_ forward, reads the parked keyboards up to it and
 * carries out scheduled losses. A running device that is idle without the lead unwinds through
 * GiveWay to run(), and the loop turns to the new leader. finishAll() belongs after play(), as it
 * expects a log that has ended.
 */
#include "program/session/session_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "program/run_game.hpp"
#include "program/session/session_replica.hpp"

namespace volmark::testing {

namespace {

// The running device waits for another one's records: it is parked.
struct GiveWay {};
// The running device is lost: its game stops where it is, for good.
struct Lost {};

// A parked device's input up to `now`, with whether any of it is typed.
bool typedInputDue(const KeyScript& script, std::size_t& seen, int64_t now) {
    // The cursor lives on between calls, so an input counts once; stopping at the first later one
    // relies on a script in time order.
    bool typed = false;
    for (; seen < script.inputs.size() && script.inputs[seen].at <= now; ++seen) typed |= script.inputs[seen].typed;
    return typed;
}

}  // namespace

// The room's clock is world_, so its time limit for a hand-over runs out only as the harness moves
// that time on.
SessionHarness::SessionHarness(const std::string& dataFolder, std::vector<KeyScript> scripts,
                               const std::string& keepFolder)
    : room_([this] { return world_; }) {
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        auto device = std::make_unique<Device>();
        device->id = static_cast<uint32_t>(i + 1);
        device->script = std::move(scripts[i]);
        device->script.load(device->backend);
        device->backend.setTimeLimit(60'000'000);
        devices_.push_back(std::move(device));
    }
    std::string problem;
    const std::string start =
        session::startOfLog(sessionVersion, dataFolder, devices_.front()->backend.secondsSinceMidnight());
    // The room must number the devices 1, 2, 3 in this order, because device(id) finds them by id
    // - 1.
    EXPECT_EQ(room_.open(start, problem), std::optional<uint32_t>(1)) << problem;
    for (std::size_t i = 1; i < devices_.size(); ++i) {
        EXPECT_EQ(room_.join(sessionVersion, problem), std::optional<uint32_t>(i + 1)) << problem;
    }
    for (const auto& owned : devices_) {
        Device* device = owned.get();
        device->transport = std::make_unique<session::InMemoryTransport>(room_, device->id);
        device->transport->onReceive = [this, device] { catchUp(*device); };
        device->transport->quietHook = [this, device] { return quietFor(*device); };
        device->transport->onIdle = [this, device] {
            // Catching up can lose the leader and so bring the lead here; checked afterwards, this
            // device then stays in its game.
            catchUp(*device);
            if (room_.log().leader() != device->id || room_.log().ended()) throw GiveWay{};
        };
        session::SessionPlatform::Options options;
        options.time = [device] { return device->backend.now(); };
        options.say = [device](const std::string& line) { device->said.push_back(line); };
        options.keepFolder = keepFolder;
        device->platform = std::make_unique<session::SessionPlatform>(device->backend, *device->transport, options);
    }
}

SessionHarness::~SessionHarness() { installPlatform(nullptr); }

std::vector<SessionHarness::Device*> SessionHarness::present() {
    std::vector<Device*> devices;
    for (const auto& device : devices_) {
        if (!device->lost && room_.present(device->id)) devices.push_back(device.get());
    }
    return devices;
}

void SessionHarness::lose(Device& device) {
    device.lost = true;
    room_.leave(device.id);
}

// Whatever the other devices do by the running one's time.
void SessionHarness::catchUp(Device& running) {
    // A call through a parked device's transport ends here, so it neither moves the clock nor
    // pumps the others again.
    if (running_ != &running) return;
    world_ = std::max(world_, running.backend.now());
    for (const auto& device : devices_) {
        if (device->cutOffAt >= 0 && world_ >= device->cutOffAt) {
            // Cleared so that a device that rejoins is not cut off a second time.
            device->cutOffAt = -1;
            room_.leave(device->id);
        }
        if (device.get() == &running || device->lost || !room_.present(device->id)) continue;
        if (device->loseAt >= 0 && world_ >= device->loseAt) {
            lose(*device);
            continue;
        }
        pumpParked(*device, running.platform->gameCapturing());
    }
    // The running device's own loss comes last: a parked key due at the same 2.5 s is still pumped
    // before it.
    if (running.loseAt >= 0 && world_ >= running.loseAt && !running.lost) {
        lose(running);
        throw Lost{};
    }
}

// A parked device's keyboard, read up to the world's time, as its backend
// would give it to a following replica of the same game.
void SessionHarness::pumpParked(Device& parked, bool capturing) {
    ScriptedMachine& backend = parked.backend;
    if (backend.now() >= world_) return;
    // A replica at the same point of the game would capture keys exactly when the running game
    // does.
    if (capturing && !backend.capturing()) {
        session::SessionPlatform* platform = parked.platform.get();
        backend.captureKeys([platform](uint8_t byte) { platform->localKey(byte); });
    } else if (!capturing && backend.capturing()) {
        backend.releaseKeys();
    }
    try {
        backend.waitMicroseconds(world_ - backend.now());
        // The cursor is moved first, even while capturing, so typed inputs passed then are not
        // counted as due later.
        if (typedInputDue(parked.script, parked.inputsSeen, world_) && !capturing) {
            for (std::string key; !(key = backend.readTypedKey()).empty();) parked.platform->localTyped(key);
        }
    } catch (const ProgramExit& exit) {
        // Its window was closed while it followed: it leaves.
        parked.status = exit.status;
        room_.leave(parked.id);
    }
}

// The time until something outside the running game is due. With the world at 2.3 s, a parked key
// at 2.5 s and a loss at 2.6 s, it is 200,000; overdue gives 0, nothing scheduled INT64_MAX.
int64_t SessionHarness::quietFor(const Device& running) const {
    int64_t quiet = INT64_MAX;
    for (const auto& device : devices_) {
        if (device->lost) continue;
        if (device->loseAt >= 0) quiet = std::min(quiet, device->loseAt - world_);
        if (device->cutOffAt >= 0) quiet = std::min(quiet, device->cutOffAt - world_);
        if (device.get() == &running) continue;
        for (const ScriptedInput& input : device->script.inputs) {
            if (input.at > device->backend.now()) {
                quiet = std::min(quiet, input.at - world_);
                break;
            }
        }
    }
    return std::max<int64_t>(quiet, 0);
}

void SessionHarness::run(Device& device) {
    running_ = &device;
    ++device.runs;
    if (device.backend.now() < world_) device.backend.waitMicroseconds(world_ - device.backend.now());
    try {
        std::string problem;
        // The status is set only when the replica returns; after GiveWay or Lost it stays empty.
        device.status = session::runReplica(
            *device.platform, [](Platform& game, const std::string& data) { return runGame(game, data); }, "",
            problem);
        if (!problem.empty()) device.said.push_back(problem);
    } catch (const GiveWay&) {
    } catch (const Lost&) {
    }
    // The game may have gone on past its last catch-up.
    world_ = std::max(world_, device.backend.now());
    running_ = nullptr;
    installPlatform(nullptr);
}

void SessionHarness::play() {
    // Every other device starts following first, as one that joined does,
    // and waits at the log's start.
    for (const auto& device : devices_) {
        if (device->id != room_.log().leader() && !device->lost && device->runs == 0) run(*device);
    }
    for (int turns = 0; !room_.log().ended() && !room_.closed(); ++turns) {
        ASSERT_LT(turns, 200) << "the devices keep giving way to each other";
        const uint32_t leader = room_.log().leader();
        Device& next = device(leader);
        // The lead is still with a device that is gone, so nobody can continue the log.
        if (next.lost || !room_.present(leader)) return;
        run(next);
    }
}

void SessionHarness::finishAll() {
    for (Device* device : present()) {
        // A device that led to the end, for one, has its status already.
        if (device->status) continue;
        run(*device);
        EXPECT_TRUE(device->status.has_value()) << "device " << device->id << " did not reach the end of the log";
    }
}

}  // namespace volmark::testing
