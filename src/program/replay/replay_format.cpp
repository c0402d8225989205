#include "program/replay/replay_format.hpp"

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

class Writer {
public:
    void byte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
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
    void real(double value) { fixed64(std::bit_cast<uint64_t>(value)); }
    void text(std::string_view value) {
        number(value.size());
        bytes_.append(value);
    }
    void optionalText(const std::optional<std::string>& value) {
        byte(value ? 1 : 0);
        if (value) text(*value);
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

std::string record(RecordType type, const std::string& payload) {
    Writer frame;
    frame.byte(static_cast<uint8_t>(type));
    frame.number(payload.size());
    std::string bytes = frame.bytes() + payload;
    uint32_t sum = crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(sum >> (8 * i)));
    return bytes;
}

bool isPictureFileName(std::string_view name) {
    return isBareFileName(name) && std::any_of(std::begin(pictureFileEndings), std::end(pictureFileEndings),
                                               [&](std::string_view ending) { return endsWithIgnoringCase(name, ending); });
}

// The header's names must each name one file of the data directory and
// nothing else, since playback writes files under them.
bool namesAreSafe(const Header& header) {
    std::set<std::string> names;
    for (const DataFileDigest& file : header.dataFiles) {
        if (!isPictureFileName(file.name) || !names.insert(file.name).second) return false;
    }
    for (const std::string& tile : header.tileFiles) {
        if (!endsWithIgnoringCase(tile, tileFileEnding) || names.count(tile) == 0) return false;
    }
    return true;
}

void decodeHeader(Reader& in, Header& header) {
    header.programVersion = in.text();
    header.seed = in.real();
    header.optionsFile = in.optionalText();
    header.delayFile = in.optionalText();
    uint64_t tiles = in.number();
    for (uint64_t i = 0; i < tiles && !in.failed(); ++i) header.tileFiles.push_back(in.text());
    uint64_t files = in.number();
    for (uint64_t i = 0; i < files && !in.failed(); ++i) {
        DataFileDigest file;
        file.name = in.text();
        file.size = in.number();
        file.digest = in.fixed64();
        header.dataFiles.push_back(std::move(file));
    }
    in.require(std::isfinite(header.seed) && namesAreSafe(header));
}

void decodeEvent(Reader& in, Event& event) {
    event.position = in.number();
    uint64_t time = in.number();
    in.require(time <= static_cast<uint64_t>(INT64_MAX));
    event.time = static_cast<int64_t>(time);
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
        case RecordType::header:
            in.require(false);
            break;
    }
}

bool knownEventType(uint8_t type) {
    return type >= static_cast<uint8_t>(RecordType::key) && type <= static_cast<uint8_t>(RecordType::end);
}

// One record's frame: where it is, and whether it was whole.
struct RawRecord {
    enum class State { whole, cutShort, badLength, badChecksum } state = State::whole;
    uint8_t type = 0;
    std::string_view payload;
};

RawRecord nextRecord(std::string_view bytes, std::size_t& at) {
    RawRecord raw;
    const std::size_t start = at;
    if (at >= bytes.size()) {
        raw.state = RawRecord::State::cutShort;
        return raw;
    }
    raw.type = static_cast<uint8_t>(bytes[at++]);
    uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        if (at >= bytes.size()) {
            raw.state = RawRecord::State::cutShort;
            return raw;
        }
        uint8_t part = static_cast<uint8_t>(bytes[at++]);
        length |= static_cast<uint64_t>(part & 0x7F) << shift;
        if ((part & 0x80) == 0) break;
        if (shift >= 28) {
            raw.state = RawRecord::State::badLength;
            return raw;
        }
    }
    if (length > longestPayload) {
        raw.state = RawRecord::State::badLength;
        return raw;
    }
    if (bytes.size() - at < length + 4) {
        raw.state = RawRecord::State::cutShort;
        return raw;
    }
    raw.payload = bytes.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at++])) << (8 * i);
    if (crc32(bytes.substr(start, at - 4 - start)) != stored) raw.state = RawRecord::State::badChecksum;
    return raw;
}

ReadResult damaged(ReadResult result, const std::string& what) {
    result.outcome = ReadOutcome::damaged;
    result.problem = what;
    result.events.clear();
    return result;
}

std::string where(std::size_t index, std::size_t offset) {
    return "record " + std::to_string(index) + " (byte " + std::to_string(offset) + ")";
}

}  // namespace

std::string encodeHeader(const Header& header) {
    Writer out;
    out.number(header.formatVersion);
    out.text(header.programVersion);
    out.real(header.seed);
    out.optionalText(header.optionsFile);
    out.optionalText(header.delayFile);
    out.number(header.tileFiles.size());
    for (const std::string& tile : header.tileFiles) out.text(tile);
    out.number(header.dataFiles.size());
    for (const DataFileDigest& file : header.dataFiles) {
        out.text(file.name);
        out.number(file.size);
        out.fixed64(file.digest);
    }
    return record(RecordType::header, out.bytes());
}

std::string encodeEvent(const Event& event) {
    Writer out;
    out.number(event.position);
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
            out.number(static_cast<uint32_t>(event.status));
            break;
        case RecordType::header: break;
    }
    return record(event.type, out.bytes());
}

ReadResult readReplay(std::string_view bytes) {
    ReadResult result;
    if (!bytes.starts_with(signature)) {
        result.problem = "it is not a replay file";
        return result;
    }
    std::size_t at = signature.size();
    RawRecord first = nextRecord(bytes, at);
    if (first.state == RawRecord::State::cutShort) return damaged(std::move(result), "it ends inside its header");
    if (first.state != RawRecord::State::whole || first.type != static_cast<uint8_t>(RecordType::header)) {
        return damaged(std::move(result), "its header is damaged");
    }
    Reader header(first.payload);
    uint64_t version = header.number();
    if (version > formatVersion) {
        result.outcome = ReadOutcome::newerVersion;
        result.header.formatVersion = static_cast<uint32_t>(std::min<uint64_t>(version, UINT32_MAX));
        return result;
    }
    result.header.formatVersion = static_cast<uint32_t>(version);
    decodeHeader(header, result.header);
    if (version == 0 || !header.good()) return damaged(std::move(result), "its header is damaged");

    bool ended = false;
    for (std::size_t index = 1;; ++index) {
        const std::size_t offset = at;
        if (at == bytes.size()) break;
        RawRecord raw = nextRecord(bytes, at);
        if (raw.state == RawRecord::State::cutShort) {
            if (ended) return damaged(std::move(result), "bytes follow its end record");
            break;
        }
        if (raw.state == RawRecord::State::badLength) return damaged(std::move(result), where(index, offset) + " has an impossible length");
        if (raw.state == RawRecord::State::badChecksum) return damaged(std::move(result), where(index, offset) + " fails its checksum");
        if (ended) return damaged(std::move(result), "records follow its end record");
        if (!knownEventType(raw.type)) return damaged(std::move(result), where(index, offset) + " is of an unknown type");
        Event event;
        event.type = static_cast<RecordType>(raw.type);
        Reader in(raw.payload);
        decodeEvent(in, event);
        if (!in.good()) return damaged(std::move(result), where(index, offset) + " holds impossible values");
        if (!result.events.empty() &&
            (event.position < result.events.back().position || event.time < result.events.back().time)) {
            return damaged(std::move(result), where(index, offset) + " goes back in time");
        }
        ended = event.type == RecordType::end;
        result.events.push_back(std::move(event));
    }
    result.outcome = ended ? ReadOutcome::complete : ReadOutcome::cutShort;
    return result;
}

}  // namespace volmark::replay
