/*
 * Turns headers and events into the bytes of replay records and back. Encoding gathers the fields
 * in a Writer, then frameRecord adds type, length and checksum; decoding runs a Reader over the
 * payload alone, as framing and checksum are the record reader's work. The two sides share no
 * table of fields, so the order of calls in an encoder must match that in its decoder. A payload
 * is accepted when its values are in range and its bytes are used up exactly, which one call of
 * good() judges at the end.
 */
#include "program/replay/record_payloads.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "platform/ascii.hpp"
#include "platform/file_services.hpp"
#include "program/replay/replay_digest.hpp"

namespace volmark::replay {

namespace {

// Typed keys are one byte, or 0 and a code; anything longer is no answer of
// a backend.
constexpr std::size_t longestTypedKey = 8;
// The data folder's name is only shown in messages.
constexpr std::size_t longestFolderName = 4096;

constexpr std::string_view optionsName = "options.cfg";
constexpr std::string_view delayName = "delay.cfg";

class Writer {
public:
    void byte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    // Writes seven bits at a time, lowest first, with the top bit set on bytes that have more to
    // follow: 300 leaves 0x2C in the low bits, so it goes out as 0xAC, then 0x02. The loop tests
    // at the end so that 0 still takes one byte.
    void number(uint64_t value) {
        do {
            uint8_t low = value & 0x7F;
            value >>= 7;
            byte(value != 0 ? static_cast<uint8_t>(low | 0x80) : low);
        } while (value != 0);
    }
    void fixed64(uint64_t value) {
        for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(value >> (8 * i)));
    }
    // The bit pattern is kept, not a decimal form, so a clock answer read back is the same double
    // to the last bit.
    void real(double value) { fixed64(std::bit_cast<uint64_t>(value)); }
    void text(std::string_view value) {
        number(value.size());
        bytes_.append(value);
    }
    // Null writes a single 0 byte; an empty string writes 1 and then length 0, so a missing file
    // and an empty one stay apart.
    void optionalText(const std::string* value) {
        byte(value != nullptr ? 1 : 0);
        if (value != nullptr) text(*value);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads a payload; any shortfall or impossible value makes it bad for good,
// and later reads give zeros, so callers check once at the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    uint8_t byte() {
        if (at_ >= bytes_.size()) return fail();
        return static_cast<uint8_t>(bytes_[at_++]);
    }
    uint64_t number() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t part = byte();
            if (bad_) return 0;
            // The tenth byte starts at bit 63 and has room for one bit. A larger part would
            // overflow; the test also refuses a further continuation bit, so the loop ends here at
            // the latest.
            if (shift == 63 && part > 1) return fail();
            value |= static_cast<uint64_t>(part & 0x7F) << shift;
            if ((part & 0x80) == 0) return value;
        }
        return fail();
    }
    uint64_t fixed64() {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(byte()) << (8 * i);
        return value;
    }
    double real() { return std::bit_cast<double>(fixed64()); }
    std::string text() {
        uint64_t length = number();
        // The length is compared with what is left instead of being added to at_, as a huge length
        // could wrap the sum round. at_ stays at or below the size, so the subtraction cannot go
        // below zero.
        if (bad_ || length > bytes_.size() - at_) {
            fail();
            return {};
        }
        std::string value(bytes_.substr(at_, static_cast<std::size_t>(length)));
        at_ += static_cast<std::size_t>(length);
        return value;
    }
    std::optional<std::string> optionalText() {
        uint8_t present = byte();
        if (present > 1) fail();
        if (present != 1) return std::nullopt;
        return text();
    }
    bool flag() {
        uint8_t value = byte();
        require(value <= 1);
        return value == 1;
    }
    void require(bool condition) {
        if (!condition) fail();
    }
    bool failed() const { return bad_; }
    // Whether every field was there and right and nothing is left over.
    bool good() const { return !bad_ && at_ == bytes_.size(); }

private:
    uint8_t fail() {
        bad_ = true;
        return 0;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    bool bad_ = false;
};

bool isPictureFileName(std::string_view name) {
    return isBareFileName(name) && std::any_of(std::begin(pictureFileEndings), std::end(pictureFileEndings),
                                               [&](std::string_view ending) { return endsWithIgnoringCase(name, ending); });
}

const DataFile* settingsFile(const Header& header, std::string_view name) {
    for (const DataFile& file : header.files) {
        if (file.name == name && file.kind == DataFile::Kind::contents) return &file;
    }
    return nullptr;
}

// Format 1: the two settings files, the tile order, and a digest of every
// picture. Kept for the fixtures' new program version (record_replay
// --program), which must come out as the bytes it was read from.
void encodeHeaderVersion1(const Header& header, Writer& out) {
    auto contentsOf = [&](std::string_view name) {
        const DataFile* file = settingsFile(header, name);
        return file != nullptr ? &file->contents : nullptr;
    };
    out.optionalText(contentsOf(optionsName));
    out.optionalText(contentsOf(delayName));
    out.number(header.tileFiles.size());
    for (const std::string& tile : header.tileFiles) out.text(tile);
    std::size_t digests = 0;
    // The count goes before the list, so the digest entries are counted first. Using
    // header.files.size() would include the settings files and make the decoder read past the last
    // picture.
    for (const DataFile& file : header.files) digests += file.kind == DataFile::Kind::digest ? 1 : 0;
    out.number(digests);
    for (const DataFile& file : header.files) {
        if (file.kind != DataFile::Kind::digest) continue;
        out.text(file.name);
        out.number(file.size);
        out.fixed64(file.digest);
    }
}

void encodeHeaderVersion2(const Header& header, Writer& out) {
    out.text(header.dataFolder);
    out.byte(header.dataFolderFound ? 1 : 0);
    out.number(header.files.size());
    for (const DataFile& file : header.files) {
        out.text(file.name);
        out.byte(static_cast<uint8_t>(file.kind));
        // The kind byte goes out first because it decides which fields follow. An unreadable
        // entry, or one that is not a file, ends right after it.
        switch (file.kind) {
            case DataFile::Kind::contents:
                out.byte(file.readOnly ? 1 : 0);
                out.text(file.contents);
                break;
            case DataFile::Kind::digest:
                out.number(file.size);
                out.fixed64(file.digest);
                break;
            case DataFile::Kind::unreadable:
            case DataFile::Kind::notAFile: break;
        }
    }
}

// Format 1 names each picture once, and tiles only among them: playback
// copies the player's files under these names.
bool version1NamesAreSafe(const Header& header) {
    // The pictures are gathered first, since the tile check below looks its names up in this set.
    // insert also reports a name that was already there, which fails the header.
    std::set<std::string> names;
    for (const DataFile& file : header.files) {
        if (file.kind != DataFile::Kind::digest) continue;
        if (!isPictureFileName(file.name) || !names.insert(file.name).second) return false;
    }
    for (const std::string& tile : header.tileFiles) {
        if (!endsWithIgnoringCase(tile, tileFileEnding) || names.count(tile) == 0) return false;
    }
    return true;
}

void decodeHeaderVersion1(Reader& in, Header& header) {
    header.dataFolderFound = true;
    for (std::string_view name : {optionsName, delayName}) {
        if (std::optional<std::string> contents = in.optionalText()) {
            header.files.push_back({std::string(name), DataFile::Kind::contents, false, std::move(*contents), 0, 0});
        }
    }
    uint64_t tiles = in.number();
    // The count comes from the file and may be any 64-bit number. With a count of 1000000 but two
    // names and nothing after them, the third read fails and the loop stops after three turns
    // instead of a million.
    for (uint64_t i = 0; i < tiles && !in.failed(); ++i) header.tileFiles.push_back(in.text());
    uint64_t files = in.number();
    for (uint64_t i = 0; i < files && !in.failed(); ++i) {
        DataFile file;
        file.kind = DataFile::Kind::digest;
        file.name = in.text();
        file.size = in.number();
        file.digest = in.fixed64();
        header.files.push_back(std::move(file));
    }
    // Checked after both lists are in, because the tile names come before the pictures they must
    // be among.
    in.require(version1NamesAreSafe(header));
}

// The header is untrusted: a shared session's header comes from another
// device. Its names must each be a data file's, once; its contents are only
// ever written into the private copy, where the game's own readers take them.
void decodeHeaderVersion2(Reader& in, Header& header) {
    header.dataFolder = in.text();
    header.dataFolderFound = in.flag();
    in.require(header.dataFolder.size() <= longestFolderName);
    uint64_t count = in.number();
    in.require(header.dataFolderFound || count == 0);
    std::set<std::string> names;
    uint64_t carried = 0;
    for (uint64_t i = 0; i < count && !in.failed(); ++i) {
        DataFile file;
        file.name = in.text();
        in.require(isDataFileName(file.name) && names.insert(file.name).second);
        const uint8_t kind = in.byte();
        in.require(kind <= static_cast<uint8_t>(DataFile::Kind::notAFile));
        file.kind = static_cast<DataFile::Kind>(kind);
        switch (file.kind) {
            case DataFile::Kind::contents:
                file.readOnly = in.flag();
                file.contents = in.text();
                carried += file.contents.size();
                break;
            case DataFile::Kind::digest:
                file.size = in.number();
                file.digest = in.fixed64();
                break;
            case DataFile::Kind::unreadable:
            case DataFile::Kind::notAFile: break;
        }
        header.files.push_back(std::move(file));
    }
    // The sum over the files is limited, not each file by itself. It cannot overflow, since the
    // contents were all copied out of one payload in memory.
    in.require(carried <= largestCarriedData);
}

}  // namespace

// The checksum is taken over type, length and payload together, so a damaged length is caught as
// well as damaged data. It follows lowest byte first, the order in which RecordReader::next puts
// it together. An empty payload gives six bytes: type, a 0 length and four of checksum.
std::string frameRecord(RecordType type, std::string_view payload) {
    Writer frame;
    frame.byte(static_cast<uint8_t>(type));
    frame.number(payload.size());
    std::string bytes = frame.bytes();
    bytes.append(payload);
    uint32_t sum = crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(sum >> (8 * i)));
    return bytes;
}

// Format 1 stops at end, later formats at mark. One unbroken range is tested, so an enum value put
// between key and end would be taken as valid in format 1 files too.
bool isEventType(uint8_t type, uint32_t version) {
    const auto last = version >= 2 ? RecordType::mark : RecordType::end;
    return type >= static_cast<uint8_t>(RecordType::key) && type <= static_cast<uint8_t>(last);
}

std::string encodeHeader(const Header& header) {
    Writer out;
    out.number(header.formatVersion);
    out.text(header.programVersion);
    out.real(header.seed);
    if (header.formatVersion == 1) {
        encodeHeaderVersion1(header, out);
    } else {
        encodeHeaderVersion2(header, out);
    }
    return frameRecord(RecordType::header, out.bytes());
}

std::string encodeEvent(const Event& event) {
    Writer out;
    out.number(event.position);
    // A negative time is written as 0. Cast straight to unsigned, -1 would become 2^64 - 1, which
    // decodeEvent refuses as beyond INT64_MAX.
    out.number(static_cast<uint64_t>(std::max<int64_t>(event.time, 0)));
    switch (event.type) {
        case RecordType::key: out.byte(event.byte); break;
        case RecordType::typedKey: out.text(event.text); break;
        case RecordType::clock: out.real(event.seconds); break;
        case RecordType::keyWait:
            out.real(event.seconds);
            out.byte(event.byte);
            break;
        case RecordType::frame: out.fixed64(event.digest); break;
        case RecordType::consoleLine:
            out.byte(event.byte);
            out.fixed64(event.digest);
            break;
        case RecordType::end:
            out.byte(event.byte);
            // Going through 32 bits keeps a negative status in range: -1 is written as 4294967295
            // and decodeEvent turns it back into -1. Widened with its sign to 64 bits, it would
            // exceed UINT32_MAX and be refused.
            out.number(static_cast<uint32_t>(event.status));
            break;
        case RecordType::lead:
            out.number(event.lead);
            out.number(event.device);
            break;
        case RecordType::mark:
        case RecordType::header: break;
    }
    return frameRecord(event.type, out.bytes());
}

HeaderDecoding decodeHeader(std::string_view payload, Header& header) {
    Reader in(payload);
    HeaderDecoding result;
    result.version = in.number();
    // Clamped, not cut: a version of 2^32 + 1 cast down to 32 bits would look like format 1. The
    // full number stays in result.version.
    header.formatVersion = static_cast<uint32_t>(std::min<uint64_t>(result.version, UINT32_MAX));
    // Leaves good false with the version filled in, so the caller can tell a newer format from a
    // damaged header.
    if (in.failed() || result.version == 0 || result.version > formatVersion) return result;
    header.programVersion = in.text();
    header.seed = in.real();
    if (result.version == 1) {
        decodeHeaderVersion1(in, header);
    } else {
        decodeHeaderVersion2(in, header);
    }
    in.require(std::isfinite(header.seed));
    result.good = in.good();
    return result;
}

bool decodeEvent(std::string_view payload, Event& event, uint32_t version) {
    Reader in(payload);
    event.position = in.number();
    uint64_t time = in.number();
    in.require(time <= static_cast<uint64_t>(INT64_MAX));
    event.time = static_cast<int64_t>(time);
    in.require(isEventType(static_cast<uint8_t>(event.type), version));
    switch (event.type) {
        case RecordType::key:
            event.byte = in.byte();
            break;
        case RecordType::typedKey:
            event.text = in.text();
            in.require(!event.text.empty() && event.text.size() <= longestTypedKey);
            break;
        case RecordType::clock:
            event.seconds = in.real();
            in.require(std::isfinite(event.seconds));
            break;
        case RecordType::keyWait:
            event.seconds = in.real();
            event.byte = in.byte();
            // Of the limits, NaN alone is refused. A negative one is valid: the recorder writes it
            // down as the game passed it and counts such a wait as ended by a key.
            in.require(!std::isnan(event.seconds) && event.byte <= static_cast<uint8_t>(WaitEnd::key));
            break;
        case RecordType::frame:
            event.digest = in.fixed64();
            break;
        case RecordType::consoleLine:
            event.byte = in.byte();
            event.digest = in.fixed64();
            in.require(event.byte <= 1);
            break;
        case RecordType::end: {
            event.byte = in.byte();
            uint64_t status = in.number();
            in.require(event.byte <= static_cast<uint8_t>(EndCause::windowClosed) && status <= UINT32_MAX);
            event.status = static_cast<int32_t>(static_cast<uint32_t>(status));
            break;
        }
        case RecordType::lead: {
            event.lead = in.number();
            uint64_t device = in.number();
            in.require(device >= 1 && device <= UINT32_MAX);
            event.device = static_cast<uint32_t>(device);
            break;
        }
        case RecordType::mark:
            break;
        case RecordType::header:
            in.require(false);
            break;
    }
    return in.good();
}

}  // namespace volmark::replay
