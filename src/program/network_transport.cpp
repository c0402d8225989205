#include "program/network_transport.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/network/relay_protocol.hpp"
#include "program/replay/replay_format.hpp"

namespace volmark {

using namespace network;

namespace {

// How long a device waits for the relay's welcome.
constexpr int64_t welcomeWait = 10'000'000;
// A batch this large goes out at once, well within the relay's limit.
constexpr std::size_t largestBatch = longestAppend / 2;
// The most a wait of the backend lasts before the device looks again.
constexpr int64_t lookAgain = 2'000;

// The type of the last of some whole records.
std::optional<replay::RecordType> lastRecordType(std::string_view records) {
    std::optional<replay::RecordType> type;
    std::size_t at = 0;
    while (at < records.size()) {
        type = static_cast<replay::RecordType>(records[at++]);
        uint64_t length = 0;
        for (int shift = 0; at < records.size() && shift < 35; shift += 7) {
            const auto part = static_cast<uint8_t>(records[at++]);
            length |= static_cast<uint64_t>(part & 0x7F) << shift;
            if ((part & 0x80) == 0) break;
        }
        at += static_cast<std::size_t>(std::min<uint64_t>(length + 4, records.size()));
    }
    return type;
}

}  // namespace

NetworkTransport::NetworkTransport(std::unique_ptr<WebSocketClient> client) : client_(std::move(client)) {}

NetworkTransport::~NetworkTransport() { leave(); }

int64_t NetworkTransport::clock() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<NetworkTransport> NetworkTransport::open(std::unique_ptr<WebSocketClient> client,
                                                         const std::string& logStart) {
    if (logStart.size() > longestLogStart) {
        // The relay would close the connection at once, without a word.
        throw std::runtime_error("the session's start (its header, with the data files) takes " +
                                 std::to_string(logStart.size()) + " bytes, more than the " +
                                 std::to_string(longestLogStart) + " a relay takes");
    }
    std::unique_ptr<NetworkTransport> transport(new NetworkTransport(std::move(client)));
    transport->client_->send(encode(DeviceMessage{OpenRoom{logStart}}));
    transport->awaitWelcome();
    return transport;
}

std::unique_ptr<NetworkTransport> NetworkTransport::join(std::unique_ptr<WebSocketClient> client,
                                                         const std::string& code, bool watch,
                                                         const std::string& programVersion) {
    std::unique_ptr<NetworkTransport> transport(new NetworkTransport(std::move(client)));
    transport->client_->send(encode(DeviceMessage{JoinRoom{watch, code, programVersion}}));
    transport->awaitWelcome();
    return transport;
}

void NetworkTransport::awaitWelcome() {
    const int64_t until = clock() + welcomeWait;
    while (clock() < until) {
        std::vector<std::string> taken = client_->take();
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const std::string& bytes = taken[i];
            std::string problem;
            std::optional<RelayMessage> message = readRelayMessage(bytes, problem);
            if (!message) throw std::runtime_error("the relay sent a bad message: " + problem);
            if (auto* closing = std::get_if<Closing>(&*message)) throw std::runtime_error(closing->reason);
            if (auto* welcome = std::get_if<Welcome>(&*message)) {
                device_ = welcome->device;
                codes_ = {welcome->playCode, welcome->watchCode};
                // What came with the welcome is the session's: the log's
                // first pieces among it.
                early_.assign(std::make_move_iterator(taken.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                              std::make_move_iterator(taken.end()));
                return;
            }
        }
        if (const std::string why = client_->closedReason(); !why.empty()) throw std::runtime_error(why);
        client_->waitFor(20'000);
    }
    throw std::runtime_error("the relay did not answer within ten seconds");
}

bool NetworkTransport::append(std::string_view records, uint64_t lead) {
    if (left_ || watching()) return true;
    if (!batch_.empty() && lead != batchLead_) flush(true);
    if (batch_.empty()) {
        batchSince_ = clock();
        batchLead_ = lead;
    }
    batch_.append(records);
    // The relay sends a device none of its own records back: the log goes
    // on after them.
    received_ += records.size();
    // A hand-over goes at once, since the next leader waits for it, and so
    // does the log's end.
    const std::optional<replay::RecordType> last = lastRecordType(records);
    flush(last == replay::RecordType::lead || last == replay::RecordType::end);
    // A refusal comes later, with a delivery (stale).
    return true;
}

void NetworkTransport::flush(bool now) {
    if (batch_.empty()) return;
    if (!now && batch_.size() < largestBatch && clock() - batchSince_ < batchInterval) return;
    client_->send(encode(DeviceMessage{Append{batchLead_, std::move(batch_)}}));
    batch_.clear();
}

void NetworkTransport::requestLead() {
    if (!left_ && !watching()) client_->send(encode(DeviceMessage{RequestLead{}}));
}

void NetworkTransport::reportCaughtUp(bool caughtUp) {
    if (left_ || watching() || caughtUp_ == caughtUp) return;
    caughtUp_ = caughtUp;
    client_->send(encode(DeviceMessage{CaughtUp{caughtUp}}));
}

void NetworkTransport::leave() {
    if (left_) return;
    flush(true);
    left_ = true;
    client_->close();
}

void NetworkTransport::rejoin() {
    // What this device held back belongs to a lead it no longer has.
    batch_.clear();
    received_ = 0;
    restarting_ = true;
    caughtUp_.reset();
    client_->send(encode(DeviceMessage{Rejoin{}}));
}

session::Delivery NetworkTransport::receive() {
    flush(false);
    session::Delivery delivery;
    std::vector<std::string> taken = std::move(early_);
    early_.clear();
    for (std::string& bytes : client_->take()) taken.push_back(std::move(bytes));
    for (const std::string& bytes : taken) {
        if (!closed_.empty()) break;
        std::string problem;
        std::optional<RelayMessage> message = readRelayMessage(bytes, problem);
        if (!message) {
            closed_ = "the relay sent a bad message: " + problem;
            break;
        }
        if (auto* piece = std::get_if<LogPiece>(&*message)) {
            if (restarting_ && piece->offset != 0) continue;  // sent before the relay took the rejoin
            if (piece->offset == 0 && restarting_) {
                restarting_ = false;
                delivery.log.clear();
            }
            if (piece->offset < received_) {
                // Records of the room's own overtook this device's appends,
                // which the relay refuses: it no longer leads, and takes the
                // log again.
                delivery.stale = true;
                continue;
            }
            if (piece->offset != received_) {
                closed_ = "the relay sent the log out of order";
                break;
            }
            received_ += piece->bytes.size();
            delivery.log += piece->bytes;
        } else if (auto* request = std::get_if<LeadRequest>(&*message)) {
            request_ = request->device;
        } else if (auto* members = std::get_if<Members>(&*message)) {
            members_ = std::move(*members);
        } else if (std::holds_alternative<Stale>(*message)) {
            if (!restarting_) delivery.stale = true;
        } else if (auto* closing = std::get_if<Closing>(&*message)) {
            closed_ = closing->reason.empty() ? "the relay closed the room" : closing->reason;
        }
    }
    if (closed_.empty() && !left_) {
        if (const std::string why = client_->closedReason(); !why.empty()) closed_ = "the relay is gone: " + why;
    }
    if (request_ != 0) delivery.request = request_;
    delivery.closed = closed_;
    return delivery;
}

int64_t NetworkTransport::quietFor() {
    flush(false);
    if (!early_.empty() || client_->waitFor(0)) return 0;
    int64_t quiet = lookAgain;
    if (!batch_.empty()) quiet = std::min(quiet, std::max<int64_t>(0, batchSince_ + batchInterval - clock()));
    return quiet;
}

void NetworkTransport::idle() {
    flush(false);
    const int64_t wait = batch_.empty() ? 50'000 : std::max<int64_t>(0, batchSince_ + batchInterval - clock());
    client_->waitFor(wait);
}

}  // namespace volmark
