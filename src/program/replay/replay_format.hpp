#pragma once
// The replay file: what a recorded session needs to run again exactly, as a
// signature followed by self-contained records.
//
// A record is its type (one byte), the length of its payload (an unsigned
// LEB128 number), the payload, and a CRC-32 (little endian) of everything
// before it in the record, so a record cut off by a crash or damaged later is
// recognised as such and never read as something else. The first record is
// the header; every later one is an event stamped with the count of platform
// calls the game had made when it happened and the microseconds since the
// start of the session. A session that ended in order closes with an end
// record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace volmark::replay {

// Bumped whenever a record's layout or meaning changes; a reader refuses
// files with a higher number than its own.
constexpr uint32_t formatVersion = 1;

// The first bytes of every replay file. The line-end and end-of-file bytes
// show at once when a file went through a text-mode transfer.
constexpr std::string_view signature{"VMREPLAY\r\n\x1a\n", 12};

// The endings of the data directory's picture files (images, tiles,
// palettes), which a replay's header lists with their digests.
constexpr std::string_view pictureFileEndings[] = {".gfx", ".put", ".pal"};
constexpr std::string_view tileFileEnding = ".put";

// A payload longer than this is no payload of ours: it marks a damaged length.
constexpr uint64_t longestPayload = 64u << 20;

enum class RecordType : uint8_t {
    header = 1,
    key = 2,          // a byte the backend delivered to the key sink
    typedKey = 3,     // a non-empty answer of readTypedKey
    clock = 4,        // an answer of secondsSinceMidnight after the first
    keyWait = 5,      // a waitForKeyPress and how it ended
    frame = 6,        // a digest of a shown page and the palette in effect
    consoleLine = 7,  // a digest of a printed console line
    end = 8,          // the program ended
};

// An image, palette or tile file of the data directory as it was recorded.
struct DataFileDigest {
    std::string name;  // bare file name, as the directory search gave it
    uint64_t size = 0;
    uint64_t digest = 0;  // FNV-1a 64 of the contents
    bool operator==(const DataFileDigest&) const = default;
};

struct Header {
    uint32_t formatVersion = replay::formatVersion;
    std::string programVersion;
    double seed = 0;  // the first answer of secondsSinceMidnight
    std::optional<std::string> optionsFile;  // data/options.cfg at the start, if it existed
    std::optional<std::string> delayFile;    // data/delay.cfg at the start, if it existed
    std::vector<std::string> tileFiles;      // data/*.put in directory search order
    std::vector<DataFileDigest> dataFiles;   // every *.gfx, *.put and *.pal
    bool operator==(const Header&) const = default;
};

enum class EndCause : uint8_t {
    programEnd = 0,    // the game ended the program (credits, fatal stop, failure)
    windowClosed = 1,  // the backend ended it from an event pump
};

enum class WaitEnd : uint8_t { time = 0, key = 1 };

// One event record. Only the fields of its type are meaningful.
struct Event {
    RecordType type = RecordType::key;
    uint64_t position = 0;  // platform calls made so far, this one included
    int64_t time = 0;       // microseconds since the start
    uint8_t byte = 0;       // key: the byte; keyWait: WaitEnd; consoleLine: stream; end: EndCause
    std::string text;       // typedKey
    double seconds = 0;     // clock: the reading; keyWait: the time asked for
    uint64_t digest = 0;    // frame, consoleLine
    int32_t status = 0;     // end
    bool operator==(const Event&) const = default;
};

// Whole records, ready to be written after one another.
std::string encodeHeader(const Header& header);
std::string encodeEvent(const Event& event);

// What reading a whole file found.
enum class ReadOutcome {
    complete,      // header, events, and the end record last
    cutShort,      // every whole record read, but no end record (a crash, perhaps mid-record)
    damaged,       // a checksum, a length or a field that cannot be right
    newerVersion,  // written by a later format than this reader knows
    notAReplay,    // no signature
};

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::notAReplay;
    std::string problem;  // for damaged: what was wrong, and where
    Header header;
    std::vector<Event> events;  // in file order; an end record is the last
};

// Reads a whole file's bytes. Never throws on any input.
ReadResult readReplay(std::string_view bytes);

}  // namespace volmark::replay
