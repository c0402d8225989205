// Measures the relay (tools/measure_relay.sh runs it; the README says how):
//   measure_relay traffic LOG
//       the bytes each device sends and receives per second when the log's
//       records go out in batches of a sixtieth of a second, through the
//       relay's rooms in this process: the average over the match and the
//       peak second, with the WebSocket framing counted (not TCP/IP's)
//   measure_relay lag URL LOG SECONDS
//       against a relay (started with --delay=50 to stand for a distance):
//       a follower's lag behind the leader's batches, and the cost of a
//       hand-over, from a request to the lead record's arrival
//   measure_relay memory LOG ROOMS
//       ROOMS rooms of four devices in this process, each with the whole
//       log appended: the heap each room holds once every device has had
//       it (the relay's rooms, not its connections)
//   measure_relay load URL LOG ROOMS SECONDS
//       ROOMS rooms of four devices, each leader sending the log's records at
//       their real pace: each record's time from the leader's send to a
//       follower's receipt, its median and 99th percentile
// LOG is a session's log (a --record of --host or --join, which holds the
// marks a live leader writes).

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/network/relay_protocol.hpp"
#include "platform/network/websocket_client.hpp"
#include "program/replay/replay_format.hpp"
#include "relay/relay.hpp"
#include "relay/room_codes.hpp"

namespace {

using namespace volmark;
using Clock = std::chrono::steady_clock;

constexpr int64_t batch = 16'667;

int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// The log cut into its start and the leader's batches, each stamped with
// the session time of its first record.
struct Batches {
    std::string start;
    std::vector<std::pair<int64_t, std::string>> batches;
    int64_t duration = 0;
};

Batches readLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string log = bytes.str();
    const replay::ReadResult read = replay::readReplay(log);
    if (read.outcome == replay::ReadOutcome::damaged || read.outcome == replay::ReadOutcome::notAReplay ||
        read.outcome == replay::ReadOutcome::newerVersion) {
        std::fprintf(stderr, "measure_relay: %s is no log: %s\n", path.c_str(), read.problem.c_str());
        std::exit(1);
    }
    Batches out;
    out.start = std::string(replay::signature) + replay::encodeHeader(read.header);
    for (const replay::Event& event : read.events) {
        // The room's own lead records are left to the room.
        if (event.type == replay::RecordType::lead) continue;
        const std::string record = replay::encodeEvent(event);
        if (out.batches.empty() || event.time - out.batches.back().first >= batch) {
            out.batches.push_back({event.time, record});
        } else {
            out.batches.back().second += record;
        }
        out.duration = event.time;
    }
    return out;
}

// Bytes of a WebSocket frame around a message: a client's are masked.
std::size_t framed(std::size_t size, bool fromClient) {
    const std::size_t head = size < 126 ? 2 : size < 65536 ? 4 : 10;
    return size + head + (fromClient ? 4 : 0);
}

struct Counter : relay::RelayOutput {
    std::map<relay::ConnectionId, std::map<int64_t, std::size_t>> received;  // per second
    int64_t second = 0;
    void send(relay::ConnectionId id, std::string message) override {
        received[id][second] += framed(message.size(), false);
    }
    void close(relay::ConnectionId id, const std::string& reason) override {
        std::fprintf(stderr, "measure_relay: device %llu closed: %s\n", static_cast<unsigned long long>(id),
                     reason.c_str());
    }
};

int traffic(const std::string& path) {
    const Batches log = readLog(path);
    Counter counter;
    int64_t now = 0;
    int codes = 0;
    auto code = [&] {
        std::array<uint8_t, 8> bits{};
        bits[7] = static_cast<uint8_t>(++codes);
        return relay::formatCode(bits);
    };
    relay::Relay relay({}, [&] { return now; }, code, counter);
    const std::string playCode = code(), watchCode = code();
    codes = 0;
    std::map<int64_t, std::size_t> leaderSent;
    relay.connected(1);
    relay.received(1, network::encode(network::OpenRoom{log.start}));
    for (relay::ConnectionId id : {2, 3}) {
        relay.connected(id);
        relay.received(id, network::encode(network::JoinRoom{false, playCode, replay::readReplay(log.start).header.programVersion}));
    }
    relay.connected(4);
    relay.received(4, network::encode(network::JoinRoom{true, watchCode, replay::readReplay(log.start).header.programVersion}));
    // The start of the log is what joining costs, once; the match's traffic
    // is counted from here.
    counter.received.clear();
    for (const auto& [time, records] : log.batches) {
        now = time;
        counter.second = time / 1'000'000;
        const std::string message = network::encode(network::Append{0, records});
        leaderSent[counter.second] += framed(message.size(), true);
        relay.received(1, message);
    }
    const double seconds = std::max<double>(1, log.duration / 1e6);
    auto report = [&](const char* who, const std::map<int64_t, std::size_t>& perSecond) {
        std::size_t total = 0, peak = 0;
        for (const auto& [second, bytes] : perSecond) {
            total += bytes;
            peak = std::max(peak, bytes);
        }
        std::printf("%-28s %8.0f B/s average, %6zu B in the peak second\n", who, total / seconds, peak);
    };
    std::printf("match of %.1f s, %zu batches of records, a log of %zu bytes after its start of %zu\n", seconds,
                log.batches.size(), [&] {
                    std::size_t n = 0;
                    for (const auto& b : log.batches) n += b.second.size();
                    return n;
                }(), log.start.size());
    report("leader sends", leaderSent);
    report("each follower receives", counter.received[2]);
    report("the watcher receives", counter.received[4]);
    return 0;
}

// The rooms' output, which keeps only each welcome: the codes to join by.
struct Welcomes : relay::RelayOutput {
    std::map<relay::ConnectionId, network::Welcome> welcomes;
    void send(relay::ConnectionId id, std::string message) override {
        std::string problem;
        const auto read = network::readRelayMessage(message, problem);
        if (read && std::holds_alternative<network::Welcome>(*read)) welcomes[id] = std::get<network::Welcome>(*read);
    }
    void close(relay::ConnectionId id, const std::string& reason) override {
        std::fprintf(stderr, "measure_relay: device %llu closed: %s\n", static_cast<unsigned long long>(id),
                     reason.c_str());
    }
};

// Bytes the program has from malloc, large blocks (mapped apart) included.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int memory(const std::string& path, int rooms) {
    const Batches log = readLog(path);
    const std::string version = replay::readReplay(log.start).header.programVersion;
    Welcomes output;
    int64_t now = 0;
    uint64_t codes = 0;
    auto code = [&] {
        std::array<uint8_t, 8> bits{};
        const uint64_t n = ++codes;
        for (int i = 0; i < 8; ++i) bits[7 - i] = static_cast<uint8_t>(n >> (8 * i));
        return relay::formatCode(bits);
    };
    relay::RelayLimits limits;
    limits.rooms = static_cast<std::size_t>(rooms);
    std::size_t logBytes = log.start.size();
    for (const auto& batch : log.batches) logBytes += batch.second.size();
    {
        relay::Relay relay(limits, [&] { return now; }, code, output);
        const std::size_t empty = heapInUse();
        for (int room = 0; room < rooms; ++room) {
            const relay::ConnectionId host = 1 + 4 * static_cast<relay::ConnectionId>(room);
            relay.connected(host);
            relay.received(host, network::encode(network::OpenRoom{log.start}));
            const network::Welcome welcome = output.welcomes.at(host);
            for (relay::ConnectionId id = host + 1; id <= host + 3; ++id) {
                relay.connected(id);
                const bool watch = id == host + 3;
                relay.received(id, network::encode(network::JoinRoom{watch, watch ? welcome.watchCode : welcome.playCode,
                                                                     version}));
            }
            for (const auto& [time, records] : log.batches) {
                now = time;
                relay.received(host, network::encode(network::Append{0, records}));
            }
        }
        const std::size_t full = heapInUse();
        std::printf("%d rooms of four devices, each with the whole log (%zu bytes, %zu of them its start): "
                    "%.1f KB of heap a room (%.2f times its log)\n",
                    static_cast<int>(relay.rooms()), logBytes, log.start.size(),
                    static_cast<double>(full - empty) / rooms / 1024,
                    static_cast<double>(full - empty) / rooms / static_cast<double>(logBytes));
    }
    return 0;
}

std::unique_ptr<network::WebSocketClient> connect(const std::string& url) {
    std::string problem;
    auto parts = network::readClientUrl(url, problem);
    if (!parts) {
        std::fprintf(stderr, "measure_relay: %s\n", problem.c_str());
        std::exit(2);
    }
    return std::make_unique<network::WebSocketClient>(*parts, 5'000'000);
}

// The messages of one kind that came, read.
std::vector<network::RelayMessage> messages(network::WebSocketClient& client) {
    std::vector<network::RelayMessage> out;
    for (const std::string& bytes : client.take()) {
        std::string problem;
        if (auto m = network::readRelayMessage(bytes, problem)) out.push_back(std::move(*m));
    }
    return out;
}

template <typename Kind>
std::optional<Kind> await(network::WebSocketClient& client, std::vector<network::RelayMessage>& kept) {
    const int64_t until = nowMicros() + 5'000'000;
    while (nowMicros() < until) {
        for (auto& m : messages(client)) kept.push_back(std::move(m));
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (auto* k = std::get_if<Kind>(&*it)) {
                Kind found = *k;
                kept.erase(it);
                return found;
            }
        }
        client.waitFor(1000);
    }
    return std::nullopt;
}

// A room of a leader and `followers` others on the relay at `url`.
struct Room {
    std::unique_ptr<network::WebSocketClient> leader;
    std::vector<std::unique_ptr<network::WebSocketClient>> followers;
    std::vector<std::vector<network::RelayMessage>> kept;
};

Room openRoom(const std::string& url, const Batches& log, int followers) {
    Room room;
    room.leader = connect(url);
    room.leader->send(network::encode(network::OpenRoom{log.start}));
    std::vector<network::RelayMessage> kept;
    auto welcome = await<network::Welcome>(*room.leader, kept);
    if (!welcome) {
        std::fprintf(stderr, "measure_relay: the relay opened no room\n");
        std::exit(1);
    }
    const std::string version = replay::readReplay(log.start).header.programVersion;
    for (int i = 0; i < followers; ++i) {
        room.followers.push_back(connect(url));
        room.followers.back()->send(network::encode(network::JoinRoom{false, welcome->playCode, version}));
        room.kept.emplace_back();
        await<network::Welcome>(*room.followers.back(), room.kept.back());
    }
    // Each has had the start of the log.
    for (std::size_t i = 0; i < room.followers.size(); ++i) await<network::LogPiece>(*room.followers[i], room.kept[i]);
    return room;
}

double percentile(std::vector<int64_t> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))] / 1000.0;
}

// Sends the log's batches of each room at their pace for `seconds`, and
// gathers every piece's time from send to receipt by each follower.
std::vector<int64_t> play(std::vector<Room>& rooms, const Batches& log, double seconds) {
    struct Sent {
        int64_t at;
    };
    std::vector<std::map<uint64_t, int64_t>> sentAt(rooms.size());  // offset -> send time
    std::vector<int64_t> delays;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::thread receiver([&] {
        std::vector<std::vector<network::LogPiece>> pending(rooms.size());
        while (!done) {
            for (std::size_t r = 0; r < rooms.size(); ++r) {
                for (auto& follower : rooms[r].followers) {
                    for (auto& m : messages(*follower)) {
                        const int64_t now = nowMicros();
                        if (auto* piece = std::get_if<network::LogPiece>(&m)) {
                            std::lock_guard lock(mutex);
                            auto found = sentAt[r].find(piece->offset);
                            if (found != sentAt[r].end()) delays.push_back(now - found->second);
                        }
                    }
                }
            }
        }
    });
    const int64_t begin = nowMicros();
    std::vector<std::size_t> next(rooms.size(), 0);
    std::vector<uint64_t> offset(rooms.size(), log.start.size());
    // The rooms start spread over the first second, as real matches would.
    std::vector<int64_t> shift(rooms.size());
    for (std::size_t r = 0; r < rooms.size(); ++r) shift[r] = static_cast<int64_t>(r * 1'000'000 / rooms.size());
    const int64_t first = log.batches.empty() ? 0 : log.batches.front().first;
    while (nowMicros() - begin < static_cast<int64_t>(seconds * 1e6)) {
        const int64_t elapsed = nowMicros() - begin;
        for (std::size_t r = 0; r < rooms.size(); ++r) {
            while (next[r] < log.batches.size() && log.batches[next[r]].first - first + shift[r] <= elapsed) {
                const std::string& records = log.batches[next[r]].second;
                {
                    std::lock_guard lock(mutex);
                    sentAt[r][offset[r]] = nowMicros();
                }
                rooms[r].leader->send(network::encode(network::Append{0, records}));
                offset[r] += records.size();
                ++next[r];
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    done = true;
    receiver.join();
    return delays;
}

int lag(const std::string& url, const std::string& path, double seconds) {
    const Batches log = readLog(path);
    std::vector<Room> rooms;
    rooms.push_back(openRoom(url, log, 1));
    const std::vector<int64_t> delays = play(rooms, log, seconds);
    std::printf("follower lag behind the leader's send: median %.1f ms, 99th percentile %.1f ms (%zu batches)\n",
                percentile(delays, 0.5), percentile(delays, 0.99), delays.size());
    // Hand-overs: the follower asks, the leader hands over at once on
    // hearing it, and the follower's time runs until the lead record comes.
    Room& room = rooms.front();
    network::WebSocketClient* asking = room.followers.front().get();
    network::WebSocketClient* leading = room.leader.get();
    std::vector<network::RelayMessage> keptAsking, keptLeading;
    uint32_t askingDevice = 2, leadingDevice = 1;
    uint64_t leadNumber = 0;
    std::vector<int64_t> costs;
    const replay::ReadResult sofar = replay::readReplay(log.start);
    (void)sofar;
    uint64_t position = 1'000'000'000;
    int64_t time = log.duration + 1'000'000;
    for (int i = 0; i < 10; ++i) {
        keptAsking.clear();
        messages(*asking);
        const int64_t asked = nowMicros();
        asking->send(network::encode(network::RequestLead{}));
        auto request = await<network::LeadRequest>(*leading, keptLeading);
        if (!request || request->device != askingDevice) break;
        replay::Event lead;
        lead.type = replay::RecordType::lead;
        lead.lead = ++leadNumber;
        lead.device = askingDevice;
        lead.position = ++position;
        lead.time = ++time;
        leading->send(network::encode(network::Append{leadNumber - 1, replay::encodeEvent(lead)}));
        if (!await<network::LogPiece>(*asking, keptAsking)) break;
        costs.push_back(nowMicros() - asked);
        std::swap(asking, leading);
        std::swap(askingDevice, leadingDevice);
        std::swap(keptAsking, keptLeading);
        keptLeading.clear();
        // The one that asked leads now; its own lead came to it as a piece.
        messages(*leading);
    }
    std::printf("hand-over, from the request to the lead record's arrival: median %.1f ms over %zu\n",
                percentile(costs, 0.5), costs.size());
    return 0;
}

int load(const std::string& url, const std::string& path, int roomCount, double seconds) {
    const Batches log = readLog(path);
    std::vector<Room> rooms;
    for (int i = 0; i < roomCount; ++i) rooms.push_back(openRoom(url, log, 3));
    std::printf("rooms open: %d of four devices\n", roomCount);
    std::fflush(stdout);
    const std::vector<int64_t> delays = play(rooms, log, seconds);
    std::printf("rooms %d: record from send to receipt: median %.2f ms, 99th percentile %.2f ms (%zu deliveries)\n",
                roomCount, percentile(delays, 0.5), percentile(delays, 0.99), delays.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "traffic") return traffic(args[1]);
    if (args.size() == 3 && args[0] == "memory") return memory(args[1], std::stoi(args[2]));
    if (args.size() == 4 && args[0] == "lag") return lag(args[1], args[2], std::stod(args[3]));
    if (args.size() == 5 && args[0] == "load") return load(args[1], args[2], std::stoi(args[3]), std::stod(args[4]));
    std::fprintf(stderr,
                 "usage: measure_relay traffic LOG\n"
                 "       measure_relay memory LOG ROOMS\n"
                 "       measure_relay lag URL LOG SECONDS\n"
                 "       measure_relay load URL LOG ROOMS SECONDS\n");
    return 2;
}
