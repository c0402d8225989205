/*
 * Appends arriving bytes to the log and drains the record reader, turning completed records into
 * events and the current leader.
 */
#include "program/session/session_log.hpp"

namespace volmark::session {

using replay::RecordReader;

bool SessionLog::feed(std::string_view bytes) {
    if (refused()) return false;
    bytes_.append(bytes);
    reader_.feed(bytes);
    // One chunk may complete several records or none; an unfinished one waits for the next feed.
    for (RecordReader::Step step; (step = reader_.next()) != RecordReader::Step::more;) {
        if (step == RecordReader::Step::refused) return false;
        if (step == RecordReader::Step::header && keeps_ == Keeps::whereItStands) reader_.dropHeaderFiles();
        if (step != RecordReader::Step::event) continue;
        const replay::Event& event = reader_.event();
        if (event.type == replay::RecordType::lead) {
            leadNumber_ = event.lead;
            leader_ = event.device;
        }
        // The lead is already noted above, so clearing loses no leadership.
        if (keeps_ == Keeps::whereItStands) events_.clear();
        events_.push_back(event);
    }
    return true;
}

}  // namespace volmark::session
