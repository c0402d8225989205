/*
 * Enters a room over a WebSocket as host, player or watcher, runs the game as a replica of the
 * room's session, then writes the session's log. playTogether drives it: enterRoom yields a
 * transport, DeviceTransport takes it over, SessionPlatform stands between the game and the
 * backend, and runReplica runs the game. A host that names no relay first starts one on a second
 * thread and connects to it through a socket, as to a distant one. That relay is declared before
 * the transport and so outlives it on return.
 */
#include "program/play_together.hpp"

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/network/local_addresses.hpp"
#include "platform/network/websocket_client.hpp"
#include "program/device_transport.hpp"
#include "program/network_transport.hpp"
#include "program/program_version.hpp"
#include "program/run_game.hpp"
#include "program/session/session_platform.hpp"
#include "program/session/session_replica.hpp"
#include "relay/relay_server.hpp"

namespace volmark {

namespace {

constexpr int64_t connectWait = 5'000'000;

// The relay that `--host` runs inside the program, on its own thread, for
// as long as the program runs; at the end it tells every device why the
// room goes.
class HostedRelay {
public:
    // The server is built before the thread starts, so a failed start throws with no thread left
    // to join. The thread keeps `this`, so the object must stay at one address; enterRoom holds it
    // behind a unique_ptr.
    HostedRelay(const std::string& site, const std::string& listen) : server_(start(site, listen)) {
        thread_ = std::thread([this] { server_->run(); });
    }
    // The stop must come before the join, which waits for run() to return. Without the join,
    // destroying a thread still joinable would terminate the program.
    ~HostedRelay() {
        server_->closeAndStop("the host's program has ended, and with it the room", 2'000'000);
        thread_.join();
    }
    uint16_t port() const { return server_->port(); }

private:
    // Static because it runs in the constructor's initializer, before any member exists. A
    // runtime_error from the first try leads to a second with port 0; an exception from that one
    // passes up to playTogether, which prints it and returns 1.
    static std::unique_ptr<relay::RelayServer> start(const std::string& site, const std::string& listen) {
        relay::RelayServerOptions options;
        options.server.address = listen.empty() ? "0.0.0.0" : listen;
        options.server.site = site;
        options.server.port = relay::defaultPort;
        try {
            return std::make_unique<relay::RelayServer>(options);
        } catch (const std::runtime_error&) {
            options.server.port = 0;  // the usual port is taken: any free one
            return std::make_unique<relay::RelayServer>(options);
        }
    }
    std::unique_ptr<relay::RelayServer> server_;
    std::thread thread_;
};

// An unreadable URL becomes an exception carrying readClientUrl's explanation, so it reaches the
// player the same way as a failed connection.
std::unique_ptr<network::WebSocketClient> connect(const std::string& url, const std::string& caFile) {
    std::string problem;
    const std::optional<network::ClientUrl> parts = network::readClientUrl(url, problem);
    if (!parts) throw std::runtime_error(problem);
    return std::make_unique<network::WebSocketClient>(*parts, connectWait, caFile);
}

// The hosts a hosted relay is reached at: the address it listens at, or
// for every network this machine's address on each and its own loopback.
std::vector<std::string> hostedHosts(const std::string& listen) {
    if (!listen.empty() && listen != "0.0.0.0" && listen != "::") {
        return {listen.find(':') == std::string::npos ? listen : "[" + listen + "]"};
    }
    std::vector<std::string> hosts = network::localAddresses();
    // Loopback goes last because enterRoom connects the host itself to back(). It also keeps the
    // list from being empty on a machine with no network address.
    hosts.push_back("127.0.0.1");
    return hosts;
}

void tellCodes(const std::vector<std::string>& relays, const RoomCodes& codes) {
    for (const std::string& relay : relays) {
        std::printf("volmark: to play, join with   volmark --join=%s#%s\n", relay.c_str(), codes.play.c_str());
        std::printf("volmark: to watch, join with  volmark --watch=%s#%s\n", relay.c_str(), codes.watch.c_str());
    }
}

void tellHosted(const std::vector<std::string>& hosts, const RoomCodes& codes, bool site, uint16_t port) {
    std::vector<std::string> relays;
    for (const std::string& host : hosts) relays.push_back("ws://" + host + ":" + std::to_string(port) + "/");
    tellCodes(relays, codes);
    if (site) {
        for (const std::string& host : hosts) {
            std::printf("volmark: in a browser, open   http://%s:%u/ (codes as above)\n", host.c_str(), port);
        }
    }
}

// `hosted` is filled only when the relay is started here. The caller owns it, because it must live
// on after this returns, or throws once the relay is up.
std::unique_ptr<NetworkTransport> enterRoom(const CommandLine& line, Platform& backend, const std::string& dataFolder,
                                            std::unique_ptr<HostedRelay>& hosted) {
    if (line.host) {
        std::string url = line.relayUrl;
        if (url.empty()) {
            hosted = std::make_unique<HostedRelay>(line.site, line.listen);
            url = "ws://" + hostedHosts(line.listen).back() + ":" + std::to_string(hosted->port()) + "/";
        }
        // Only the host describes its data folder and clock, as the start of the log; a joining
        // device sends its version alone.
        const std::string start =
            session::startOfLog(programVersion(), dataFolder, backend.secondsSinceMidnight());
        auto transport = NetworkTransport::open(connect(url, line.caFile), start);
        if (hosted) {
            std::printf("volmark: hosting a room on this program's relay; it closes when this program does\n");
            tellHosted(hostedHosts(line.listen), transport->codes(), !line.site.empty(), hosted->port());
        } else {
            std::printf("volmark: hosting a room on %s\n", url.c_str());
            tellCodes({url}, transport->codes());
        }
        // Output to a pipe or file is buffered in full, so without the flush the codes could stay
        // unseen while the game runs.
        std::fflush(stdout);
        return transport;
    }
    // An empty join URL means watching. Should both rooms be filled in, joining wins.
    const bool watch = line.joinRoom.url.empty();
    const CommandLine::Room& room = watch ? line.watchRoom : line.joinRoom;
    return NetworkTransport::join(connect(room.url, line.caFile), room.code, watch, programVersion());
}

// Takes over `recording` and closes it even after a short write; buffered bytes may fail only at
// the close, so both results count. An empty log writes 0 of 0 bytes and passes without complaint.
void keepLog(const std::string& log, std::FILE* recording) {
    if (recording == nullptr) return;
    const bool written = std::fwrite(log.data(), 1, log.size(), recording) == log.size();
    if (std::fclose(recording) != 0 || !written) std::fprintf(stderr, "volmark: the session's log was not kept whole\n");
}

}  // namespace

int playTogether(const CommandLine& line, Platform& backend, const std::string& dataFolder, std::FILE* recording,
                 std::string* stopReason) {
    std::unique_ptr<HostedRelay> hosted;
    std::unique_ptr<NetworkTransport> transport;
    try {
        transport = enterRoom(line, backend, dataFolder, hosted);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark: %s\n", failure.what());
        keepLog({}, recording);
        return 1;
    }
    // A device that joined a match under way says how fast it caught up
    // (tools/measure_catch_up.sh compares it with the page's).
    DeviceTransport::Hooks hooks;
    // For example, 3000 frames in 1500000 microseconds print as 1.500 s and 2000 frames/s. A time
    // of zero prints a rate of 0 instead of dividing by it.
    hooks.caughtUp = [](const CatchUp& catchUp) {
        const double seconds = static_cast<double>(catchUp.microseconds) / 1e6;
        std::fprintf(stderr, "session: caught up with %llu frames in %.3f s (%.0f frames/s)\n",
                     static_cast<unsigned long long>(catchUp.frames), seconds,
                     seconds > 0 ? static_cast<double>(catchUp.frames) / seconds : 0.0);
    };
    DeviceTransport device(std::move(transport), hooks);
    session::SessionPlatform::Options options;
    options.keepFolder = ".";
    session::SessionPlatform platform(backend, device, options);
    // The two refer to each other: the platform takes the device when built, so the device can
    // learn of the platform only afterwards, and must before runReplica starts the game.
    device.attach(platform);
    const session::RunGame run = [&](Platform& game, const std::string& dataPath) {
        return runGame(game, dataPath, stopReason);
    };
    std::string problem;
    const int status = session::runReplica(platform, run, dataFolder, problem);
    if (!problem.empty()) std::fprintf(stderr, "volmark: %s\n", problem.c_str());
    // A follower has said how many frames matched; the device that led at
    // the end showed the log's own frames.
    if (platform.leading() && platform.log().ended()) {
        std::fprintf(stderr, "session: %llu frames match (this device led at the end)\n",
                     static_cast<unsigned long long>(platform.frames()));
    }
    // The device leaves while a relay hosted here is still running; that relay closes only when
    // `hosted` is destroyed on return.
    device.leave();
    keepLog(platform.log().bytes(), recording);
    return status;
}

}  // namespace volmark
