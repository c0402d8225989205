// A session's room under any sequence of messages from its devices: appends
// of any bytes under any lead number from any device, lead requests, joins,
// leaves, rejoins and time going by. Whatever comes, every device's
// deliveries together always read as a valid log (the room never hands on
// bytes it refused), a closed room stays closed, and nothing crashes.
//
// The input is a list of operations: an operation byte, then its argument
// bytes; an append's records are framed with their checksums so that the
// fuzzer reaches the room's own rules beyond the record reader.

#include <cstdlib>
#include <map>
#include <string>

#include "program/replay/record_payloads.hpp"
#include "program/replay/replay_format.hpp"
#include "program/session/session_room.hpp"

namespace {

using namespace volmark;
using namespace volmark::session;

void require(bool condition) {
    if (!condition) std::abort();
}

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string bytes(std::size_t count) {
        count = std::min(count, size_ - at_);
        std::string taken(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return taken;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Up to four records, each a type byte, a length byte and its payload.
std::string records(Input& in) {
    std::string framed;
    for (int count = in.byte() % 4 + 1; count > 0 && in.more(); --count) {
        const auto type = static_cast<replay::RecordType>(in.byte() % 12);
        const std::string payload = in.bytes(in.byte() % 24);
        framed += replay::frameRecord(type, payload);
    }
    // Now and then a record cut short.
    if (in.byte() % 16 == 0 && !framed.empty()) framed.pop_back();
    return framed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    int64_t now = 0;
    SessionRoom room([&] { return now; });
    replay::Header header;
    header.programVersion = "volmark fuzz";
    std::string problem;
    require(room.open(std::string(replay::signature) + replay::encodeHeader(header), problem).has_value());
    std::map<uint32_t, std::string> seen{{1, {}}};
    bool wasClosed = false;
    while (in.more()) {
        const uint8_t op = in.byte();
        const uint32_t device = in.byte() % 6;
        switch (op % 8) {
            case 0:
            case 1:
            case 2: {
                const uint64_t lead = in.byte() % 4;
                const std::string appended = records(in);
                // An append the room takes is the appender's own: it is not sent back.
                if (room.append(device, lead, appended) && seen.count(device) != 0) seen[device] += appended;
                break;
            }
            case 3: room.requestLead(device); break;
            case 4: room.leave(device); break;
            case 5:
                room.rejoin(device);
                if (seen.count(device) != 0) seen[device].clear();
                break;
            case 6:
                if (std::optional<uint32_t> joined = room.join(in.byte() % 2 == 0 ? "volmark fuzz" : "other", problem)) {
                    seen[*joined];
                }
                break;
            default:
                now += static_cast<int64_t>(in.byte()) * 50'000;
                room.reportCaughtUp(device, in.byte() % 2 == 0);
                break;
        }
        for (auto& [member, log] : seen) {
            const Delivery delivery = room.receive(member);
            log += delivery.log;
            require(delivery.closed.empty() == !room.closed());
        }
        require(!wasClosed || room.closed());
        wasClosed = room.closed();
    }
    // What each device was given is a log the replay format accepts: the
    // appender's own records it has, and the others' it was given.
    for (const auto& [member, log] : seen) {
        if (log.empty()) continue;
        const replay::ReadResult read = replay::readReplay(log);
        require(read.outcome == replay::ReadOutcome::complete || read.outcome == replay::ReadOutcome::cutShort);
    }
    return 0;
}
