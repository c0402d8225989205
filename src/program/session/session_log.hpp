#pragma once
// A device's copy of a session's log: the bytes as they came, read record by
// record as they complete (the replay format's own reader, so every check of
// the format is made on them), and who leads after the lead records read so
// far. Bytes that the reader refuses close the log for good with the
// reader's reason: the session it came from ends, nothing else.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program/replay/record_reader.hpp"
#include "program/replay/replay_format.hpp"

namespace volmark::session {

// Devices are numbered from 1 in the order they joined; the one that
// starts the session is 1, and leads until the first lead record.
constexpr uint32_t firstDevice = 1;

class SessionLog {
public:
    // What a log keeps besides its bytes: a device replays every event, a
    // relay's room needs only where the log stands (its last event) and, of
    // the header, the versions (the data files it carries stay in bytes()).
    enum class Keeps { everything, whereItStands };
    explicit SessionLog(Keeps keeps = Keeps::everything) : keeps_(keeps) {}

    // Takes the next bytes; false once the log is refused (see problem()).
    bool feed(std::string_view bytes);

    bool headerRead() const { return reader_.headerRead(); }
    const replay::Header& header() const { return reader_.header(); }
    // Every event read so far, in log order, leads and marks included;
    // with Keeps::whereItStands only the last.
    const std::vector<replay::Event>& events() const { return events_; }
    // The bytes as they came (signature, header and records).
    const std::string& bytes() const { return bytes_; }
    bool ended() const { return reader_.ended(); }
    // Whether the bytes so far stop inside a record.
    bool insideRecord() const { return reader_.insideRecord(); }

    // The lead number and the device that leads after every lead read.
    uint64_t leadNumber() const { return leadNumber_; }
    uint32_t leader() const { return leader_; }

    // What feeding `bytes` would give, without feeding them.
    replay::RecordReader::Trial tryFeed(std::string_view bytes) const { return reader_.tryFeed(bytes); }

    bool refused() const { return reader_.refused(); }
    const std::string& problem() const { return reader_.problem(); }

private:
    Keeps keeps_;
    replay::RecordReader reader_;
    std::string bytes_;
    std::vector<replay::Event> events_;
    uint64_t leadNumber_ = 0;
    uint32_t leader_ = firstDevice;
};

}  // namespace volmark::session
