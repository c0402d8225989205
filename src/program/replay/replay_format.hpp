#pragma once
// The replay file: what a recorded session needs to run again exactly, as a
// signature followed by self-contained records. A live session's log is the
// same file, growing as the session is played (program/session/).
//
// A record is its type (one byte), the length of its payload (an unsigned
// LEB128 number), the payload, and a CRC-32 (little endian) of everything
// before it in the record, so a record cut off by a crash or damaged later is
// recognised as such and never read as something else. The first record is
// the header; every later one is an event stamped with the count of platform
// calls the game had made when it happened and the microseconds since the
// start of the session. A session that ended in order closes with an end
// record.
//
// Format 2 (this one) carries the data folder whole in its header, so a
// recording plays anywhere, and adds the live session's lead and mark
// records. Format 1 files, whose header holds only the settings files and
// the digests of the pictures, are still read and played.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace volmark::replay {

// Bumped whenever a record's layout or meaning changes; a reader refuses
// files with a higher number than its own.
constexpr uint32_t formatVersion = 2;

// The first bytes of every replay file. The line-end and end-of-file bytes
// show at once when a file went through a text-mode transfer.
constexpr std::string_view signature{"VMREPLAY\r\n\x1a\n", 12};

// The endings of the data directory's picture files (images, tiles,
// palettes), which a format 1 header lists with their digests.
constexpr std::string_view pictureFileEndings[] = {".gfx", ".put", ".pal"};
constexpr std::string_view tileFileEnding = ".put";

// The most a header carries of the data folder's contents. A folder holding
// more is recorded with its largest files by digest only, as format 1 did,
// so that a stray large file cannot make every recording huge.
constexpr uint64_t largestCarriedData = 16u << 20;
// Payload limits: a longer length marks a damaged record (or a hostile
// sender), found before the payload is read. Events are some bytes long.
constexpr uint64_t longestHeader = largestCarriedData + (1u << 20);
constexpr uint64_t longestEvent = 64;

enum class RecordType : uint8_t {
    header = 1,
    key = 2,          // a byte the backend delivered to the key sink
    typedKey = 3,     // a non-empty answer of readTypedKey
    clock = 4,        // an answer of secondsSinceMidnight after the first
    keyWait = 5,      // a waitForKeyPress and how it ended
    frame = 6,        // a digest of a shown page and the palette in effect
    consoleLine = 7,  // a digest of a printed console line
    end = 8,          // the program ended
    // Format 2, written by live sessions only; playback skips both.
    lead = 9,   // another device answers from the first call the log does not answer
    mark = 10,  // the calls up to its position are answered with no record
};

// One entry of the data folder as the recording found it.
struct DataFile {
    enum class Kind : uint8_t {
        contents = 0,    // a plain file, carried whole
        digest = 1,      // a plain file known by size and digest: the player's own must match
        unreadable = 2,  // a plain file the game could not open
        notAFile = 3,    // a folder, device or pipe under a data file's name
    };
    std::string name;  // a bare file name (isDataFileName)
    Kind kind = Kind::contents;
    bool readOnly = false;   // contents: the owner may not write it (a save is refused)
    std::string contents;    // contents
    uint64_t size = 0;       // digest
    uint64_t digest = 0;     // digest: FNV-1a 64 of the contents
    bool operator==(const DataFile&) const = default;
};

struct Header {
    uint32_t formatVersion = replay::formatVersion;
    std::string programVersion;
    double seed = 0;  // the first answer of secondsSinceMidnight
    // The data folder as the game was given it ("./data/"), to name its
    // files as recorded, and whether it was there at all.
    std::string dataFolder = "./data/";
    bool dataFolderFound = true;
    // Every entry of the data folder with a data file's name, in name order.
    // A format 1 header gives its settings files as contents and its
    // pictures as digests.
    std::vector<DataFile> files;
    // Format 1 only: the tile files (data/*.put) in directory search order,
    // which the private copy must give again.
    std::vector<std::string> tileFiles;
    bool operator==(const Header&) const = default;
};

// Whether a name may stand for a file of the data folder in a header: a bare
// file name, as the tile browser offers names: no spaces before or after it,
// no control bytes, line ends or double quotes, at most 255 bytes. Playback
// writes files under these names, so nothing else is taken.
bool isDataFileName(std::string_view name);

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
    uint64_t lead = 0;      // lead: its number, one more than the previous lead's (the first leader's is 0)
    uint32_t device = 0;    // lead: the device that leads from here (devices count from 1)
    bool operator==(const Event&) const = default;
};

// Whole records, ready to be written after one another. A header is written
// in its own format version (1 for a format 1 file given a new program
// version; such a header cannot carry contents of pictures).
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

// The events a played-back game meets: the live session's lead and mark
// records left out.
std::vector<Event> playedEvents(std::vector<Event> events);

}  // namespace volmark::replay
