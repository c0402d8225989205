/*
 * Brings this device into a session's room, runs the game there as one replica, and writes out the
 * log at the end. enterRoom either hosts, starting a relay in this process when no relay address
 * was given, or joins by code, and hands back the transport. playTogether puts a SessionPlatform
 * between that transport and the real backend and runs the game through it. Failures while
 * entering arrive as exceptions and end in one message and status 1. The relay has to outlive the
 * transport connected to it, which is why playTogether owns both.
 */
#include "program/play_together.hpp"

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/network/local_addresses.hpp"
#include "platform/network/websocket_client.hpp"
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
// as long as the program runs.
class HostedRelay {
public:
    // The server is listening before the thread starts, so port() and a first connection work as
    // soon as the constructor returns. The thread keeps `this`, so the object must stay where it
    // was made; the unique_ptr in playTogether sees to that.
    explicit HostedRelay(const std::string& site) : server_(listen(site)) {
        thread_ = std::thread([this] { server_->run(); });
    }
    ~HostedRelay() {
        // Stop comes first, since join waits for run() to return. The join cannot be left out:
        // destroying a std::thread that is still joinable ends the program.
        server_->stop();
        thread_.join();
    }
    uint16_t port() const { return server_->port(); }

private:
    static std::unique_ptr<relay::RelayServer> listen(const std::string& site) {
        relay::RelayServerOptions options;
        options.server.address = "0.0.0.0";
        options.server.site = site;
        options.server.port = relay::defaultPort;
        try {
            // A std::runtime_error of whatever cause leads to the second try below; if that fails
            // too, its exception reaches playTogether, which reports it.
            return std::make_unique<relay::RelayServer>(options);
        } catch (const std::runtime_error&) {
            options.server.port = 0;  // the usual port is taken: any free one
            return std::make_unique<relay::RelayServer>(options);
        }
    }
    std::unique_ptr<relay::RelayServer> server_;
    std::thread thread_;
};

std::unique_ptr<network::WebSocketClient> connect(const std::string& url) {
    std::string problem;
    const std::optional<network::ClientUrl> parts = network::readClientUrl(url, problem);
    if (!parts) throw std::runtime_error(problem);
    return std::make_unique<network::WebSocketClient>(*parts, connectWait);
}

void tellCodes(const std::vector<std::string>& relays, const RoomCodes& codes, bool site, uint16_t port) {
    for (const std::string& relay : relays) {
        std::printf("volmark: to play, join with   volmark --join=%s#%s\n", relay.c_str(), codes.play.c_str());
        std::printf("volmark: to watch, join with  volmark --watch=%s#%s\n", relay.c_str(), codes.watch.c_str());
    }
    if (site) {
        for (const std::string& address : network::localAddresses()) {
            std::printf("volmark: in a browser, open   http://%s:%u/ (codes as above)\n", address.c_str(), port);
        }
    }
    // Flushed now because the game runs next: with standard output going to a pipe or file, the
    // codes would otherwise sit in the buffer while others wait for them.
    std::fflush(stdout);
}

// The relay addresses a hosted room is joined at: this machine's on each
// of its networks, and its own loopback.
std::vector<std::string> hostedAddresses(uint16_t port) {
    std::vector<std::string> relays;
    for (const std::string& address : network::localAddresses()) {
        relays.push_back("ws://" + address + ":" + std::to_string(port) + "/");
    }
    // Added whatever localAddresses finds, so the list is not empty even on a machine without a
    // network.
    relays.push_back("ws://127.0.0.1:" + std::to_string(port) + "/");
    return relays;
}

// `hosted` is filled only when the relay runs in this program; the caller keeps it, because the
// returned transport is connected to it. Throws when the address cannot be read or the room cannot
// be entered.
std::unique_ptr<NetworkTransport> enterRoom(const CommandLine& line, Platform& backend, const std::string& dataFolder,
                                            std::unique_ptr<HostedRelay>& hosted) {
    if (line.host) {
        std::string url = line.relayUrl;
        if (url.empty()) {
            hosted = std::make_unique<HostedRelay>(line.site);
            // The host reaches its own relay through a socket like the other devices, on the port
            // really obtained, which may not be the usual one.
            url = "ws://127.0.0.1:" + std::to_string(hosted->port()) + "/";
        }
        const std::string start =
            session::startOfLog(programVersion(), dataFolder, backend.secondsSinceMidnight());
        auto transport = NetworkTransport::open(connect(url), start);
        if (hosted) {
            std::printf("volmark: hosting a room on this program's relay; it closes when this program does\n");
            tellCodes(hostedAddresses(hosted->port()), transport->codes(), !line.site.empty(), hosted->port());
        } else {
            std::printf("volmark: hosting a room on %s\n", url.c_str());
            tellCodes({url}, transport->codes(), false, 0);
        }
        return transport;
    }
    // Without --host, an empty join address is taken to mean --watch, so the caller must have
    // checked that one of the three options was given.
    const bool watch = line.joinRoom.url.empty();
    const CommandLine::Room& room = watch ? line.watchRoom : line.joinRoom;
    return NetworkTransport::join(connect(room.url), room.code, watch, programVersion());
}

// Writes the log and closes `recording`, so the caller must not use the file afterwards. Null
// means nothing is to be kept.
void keepLog(const std::string& log, std::FILE* recording) {
    if (recording == nullptr) return;
    const bool written = std::fwrite(log.data(), 1, log.size(), recording) == log.size();
    // fclose stands first in the condition so that the file is closed even after a short write.
    // Its result counts too, since buffered bytes may fail to reach the disk only at the close.
    if (std::fclose(recording) != 0 || !written) std::fprintf(stderr, "volmark: the session's log was not kept whole\n");
}

}  // namespace

int playTogether(const CommandLine& line, Platform& backend, const std::string& dataFolder, std::FILE* recording,
                 std::string* stopReason) {
    // Declared before the transport and so destroyed after it: the connection goes while the
    // relay's thread still runs.
    std::unique_ptr<HostedRelay> hosted;
    std::unique_ptr<NetworkTransport> transport;
    try {
        transport = enterRoom(line, backend, dataFolder, hosted);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark: %s\n", failure.what());
        // No session took place, so the file is closed with nothing written to it.
        keepLog({}, recording);
        return 1;
    }
    session::SessionPlatform::Options options;
    options.keepFolder = ".";
    session::SessionPlatform platform(backend, *transport, options);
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
    transport->leave();
    // The log belongs to `platform`, so it is written while that still exists.
    keepLog(platform.log().bytes(), recording);
    return status;
}

}  // namespace volmark
