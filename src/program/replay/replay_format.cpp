/*
 * Feeds a whole file's bytes through a RecordReader, gathers the header and events it yields and
 * turns the reader's final state into one outcome; beside that stand a test for data file names
 * and a filter for events that playback skips.
 */
#include "program/replay/replay_format.hpp"

#include <algorithm>

#include "platform/file_services.hpp"
#include "program/replay/record_reader.hpp"

namespace volmark::replay {

namespace {

constexpr std::size_t longestFileName = 255;

ReadResult damaged(ReadResult result, std::string what) {
    result.outcome = ReadOutcome::damaged;
    result.problem = std::move(what);
    // A damaged result hands out no events, not even those read before the damage.
    result.events.clear();
    return result;
}

}  // namespace

bool isDataFileName(std::string_view name) {
    if (name.empty() || name.size() > longestFileName || name.front() == ' ' || name.back() == ' ' ||
        !isBareFileName(name)) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, a byte such as 0xC3 would be -61 and fall below 0x20; as unsigned
        // it is 195 and passes.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '"';
    });
}

ReadResult readReplay(std::string_view bytes) {
    RecordReader reader;
    reader.feed(bytes);
    ReadResult result;
    for (RecordReader::Step step; (step = reader.next()) != RecordReader::Step::more;) {
        if (step == RecordReader::Step::refused) break;
        if (step == RecordReader::Step::header) result.header = reader.header();
        if (step == RecordReader::Step::event) result.events.push_back(reader.event());
    }
    if (reader.refused()) {
        // The version is copied on its own, for loadReplay's message about a newer format.
        result.header.formatVersion = reader.header().formatVersion;
        if (reader.refusal() != ReadOutcome::damaged) {
            result.outcome = reader.refusal();
            result.problem = reader.problem();
            result.events.clear();
            return result;
        }
        return damaged(std::move(result), reader.problem());
    }
    if (reader.beforeSignature()) {
        // The outcome keeps its default, notAReplay.
        result.problem = "it is not a replay file";
        return result;
    }
    if (!reader.headerRead()) return damaged(std::move(result), "it ends inside its header");
    if (reader.ended() && reader.insideRecord()) return damaged(std::move(result), "bytes follow its end record");
    // Without an end record, a last record broken off midway counts as cutShort, and the whole
    // ones before it are kept.
    result.outcome = reader.ended() ? ReadOutcome::complete : ReadOutcome::cutShort;
    return result;
}

std::vector<Event> playedEvents(std::vector<Event> events) {
    std::erase_if(events, [](const Event& event) {
        return event.type == RecordType::lead || event.type == RecordType::mark;
    });
    return events;
}

}  // namespace volmark::replay
