/*
 * Turns the messages between devices and the relay into bytes and back. A message is one type byte
 * and then its fields in a fixed order, a number in groups of seven bits and a text as its length
 * followed by its bytes. The encode() functions build it with a Writer; the read functions take it
 * apart with a Reader, which keeps the first problem it meets, and finish() gives a message only
 * when its fields used up the bytes exactly. A change to a message's fields has to be made on both
 * sides.
 */
#include "platform/network/relay_protocol.hpp"

namespace volmark::network {

namespace {

// Device messages count from 1, the relay's from 0x81, so that a message
// sent the wrong way is never read as another.
enum : uint8_t {
    openRoom = 1,
    joinRoom = 2,
    watchRoom = 3,
    append = 4,
    requestLead = 5,
    caughtUp = 6,
    rejoin = 7,
    welcome = 0x81,
    logPiece = 0x82,
    leadRequest = 0x83,
    stale = 0x84,
    closing = 0x85,
    members = 0x86,
};

// Builds one message front to back, its type byte first. done() moves the bytes out, so a Writer
// serves for one message.
class Writer {
public:
    explicit Writer(uint8_t type) { bytes_.push_back(static_cast<char>(type)); }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 is written as
    // the hex bytes AC 02. The loop body runs before its test so that 0 still takes one byte.
    Writer& number(uint64_t value) {
        do {
            const uint8_t low = value & 0x7F;
            value >>= 7;
            bytes_.push_back(static_cast<char>(value != 0 ? (low | 0x80) : low));
        } while (value != 0);
        return *this;
    }
    Writer& text(std::string_view value) {
        number(value.size());
        bytes_.append(value);
        return *this;
    }
    std::string done() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Reads fields in order; the first shortfall or breach names itself and
// every later read gives nothing.
class Reader {
public:
    // Keeps a view of the bytes and a reference to `problem`, so both must outlive the Reader.
    Reader(std::string_view bytes, std::string& problem) : bytes_(bytes), problem_(problem) {}

    bool failed() const { return failed_; }
    bool fail(std::string why) {
        if (!failed_) problem_ = std::move(why);
        failed_ = true;
        return false;
    }
    uint64_t number(const char* what) {
        // The hex bytes AC 02 give 0x2C + (2 << 7) = 300. After an earlier failure the loop does
        // not run, and fail() below leaves the first problem in place.
        uint64_t value = 0;
        for (int shift = 0; shift < 64 && !failed_; shift += 7) {
            if (at_ >= bytes_.size()) break;
            const uint8_t part = static_cast<uint8_t>(bytes_[at_++]);
            // The tenth byte has room for bit 63 alone; anything above 1 would overflow or ask for
            // an eleventh.
            if (shift == 63 && part > 1) break;
            value |= static_cast<uint64_t>(part & 0x7F) << shift;
            if ((part & 0x80) != 0) continue;
            // One number, one way to write it: a message reads back as sent.
            if (part == 0 && shift > 0) {
                fail(std::string("its ") + what + " is not written in its shortest form");
                return 0;
            }
            return value;
        }
        fail(std::string("its ") + what + " is cut short or too large");
        return 0;
    }
    std::string text(const char* what, std::size_t longest) {
        const uint64_t length = number(what);
        if (failed_) return {};
        if (length > longest) {
            fail(std::string("its ") + what + " is longer than " + std::to_string(longest) + " bytes");
            return {};
        }
        // at_ never passes the size, so the difference cannot wrap. The value is copied only after
        // both length checks.
        if (length > bytes_.size() - at_) {
            fail(std::string("its ") + what + " is cut short");
            return {};
        }
        std::string value(bytes_.substr(at_, static_cast<std::size_t>(length)));
        at_ += static_cast<std::size_t>(length);
        return value;
    }
    // Whether the message ended where its last field did.
    bool finished() {
        if (!failed_ && at_ != bytes_.size()) fail("bytes follow its last field");
        return !failed_;
    }

private:
    std::string_view bytes_;
    std::string& problem_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// The caller reads the fields to build `message`, an argument, so they have all been read before
// finished() checks that nothing is left over. After a failure the half-filled message is dropped
// here.
template <typename Message>
std::optional<Message> finish(Reader& reader, Message message) {
    if (!reader.finished()) return std::nullopt;
    return message;
}

std::optional<uint32_t> deviceNumber(Reader& reader) {
    const uint64_t value = reader.number("device");
    // The number read can have 64 bits; without this check a larger one would be cut to 32 and
    // name another device.
    if (value > UINT32_MAX) reader.fail("its device number is too large");
    if (reader.failed()) return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace

// std::visit needs an overload for each kind of message, so a new kind will not compile until it
// is given one. The fields must be written in the order readDeviceMessage() reads them. Lengths
// are not checked here: a text over its limit is refused when the message is read.
std::string encode(const DeviceMessage& message) {
    struct Encoder {
        std::string operator()(const OpenRoom& m) { return Writer(openRoom).text(m.logStart).done(); }
        std::string operator()(const JoinRoom& m) {
            // Playing and watching differ in the type byte alone; readDeviceMessage() gets `watch`
            // back from it.
            return Writer(m.watch ? watchRoom : joinRoom).text(m.code).text(m.programVersion).done();
        }
        std::string operator()(const Append& m) { return Writer(append).number(m.lead).text(m.records).done(); }
        std::string operator()(const RequestLead&) { return Writer(requestLead).done(); }
        std::string operator()(const CaughtUp& m) { return Writer(caughtUp).number(m.caughtUp ? 1 : 0).done(); }
        std::string operator()(const Rejoin&) { return Writer(rejoin).done(); }
    };
    return std::visit(Encoder{}, message);
}

std::string encode(const RelayMessage& message) {
    struct Encoder {
        std::string operator()(const Welcome& m) {
            return Writer(welcome).number(m.device).text(m.playCode).text(m.watchCode).done();
        }
        std::string operator()(const LogPiece& m) { return Writer(logPiece).number(m.offset).text(m.bytes).done(); }
        std::string operator()(const LeadRequest& m) { return Writer(leadRequest).number(m.device).done(); }
        std::string operator()(const Stale&) { return Writer(stale).done(); }
        std::string operator()(const Closing& m) {
            // Cut to the longest reason readRelayMessage() accepts, so that a long one does not
            // cost the whole message.
            return Writer(closing).text(std::string_view(m.reason).substr(0, longestReason)).done();
        }
        std::string operator()(const Members& m) {
            // Players 5 and 9 with one watcher become the hex bytes 86 02 05 09 01; the count
            // tells the reader where the list ends.
            Writer writer(members);
            writer.number(m.players.size());
            for (uint32_t device : m.players) writer.number(device);
            return writer.number(m.watchers).done();
        }
    };
    return std::visit(Encoder{}, message);
}

std::optional<DeviceMessage> readDeviceMessage(std::string_view bytes, std::string& problem) {
    // The type is taken from bytes[0] and the fields from substr(1), so there must be at least one
    // byte.
    if (bytes.empty()) {
        problem = "the message is empty";
        return std::nullopt;
    }
    if (bytes.size() > longestMessage) {
        problem = "the message is longer than " + std::to_string(longestMessage) + " bytes";
        return std::nullopt;
    }
    Reader reader(bytes.substr(1), problem);
    switch (static_cast<uint8_t>(bytes[0])) {
        case openRoom:
            return finish<DeviceMessage>(reader, OpenRoom{reader.text("log start", longestLogStart)});
        case joinRoom:
        case watchRoom: {
            JoinRoom join;
            join.watch = static_cast<uint8_t>(bytes[0]) == watchRoom;
            // No check follows each field: once one fails, the next reads give nothing and
            // finish() refuses the message.
            join.code = reader.text("code", longestCode);
            join.programVersion = reader.text("program version", longestVersion);
            return finish<DeviceMessage>(reader, std::move(join));
        }
        case append: {
            Append m;
            m.lead = reader.number("lead number");
            m.records = reader.text("records", longestAppend);
            return finish<DeviceMessage>(reader, std::move(m));
        }
        case requestLead:
            return finish<DeviceMessage>(reader, RequestLead{});
        case caughtUp: {
            const uint64_t flag = reader.number("caught-up flag");
            // A larger value is refused rather than taken as true, so the flag too has one way to
            // be written.
            if (flag > 1) reader.fail("its caught-up flag is neither 0 nor 1");
            return finish<DeviceMessage>(reader, CaughtUp{flag == 1});
        }
        case rejoin:
            return finish<DeviceMessage>(reader, Rejoin{});
        default:
            problem = "the message is of an unknown type";
            return std::nullopt;
    }
}

std::optional<RelayMessage> readRelayMessage(std::string_view bytes, std::string& problem) {
    if (bytes.empty()) {
        problem = "the message is empty";
        return std::nullopt;
    }
    Reader reader(bytes.substr(1), problem);
    switch (static_cast<uint8_t>(bytes[0])) {
        case welcome: {
            Welcome m;
            if (std::optional<uint32_t> device = deviceNumber(reader)) m.device = *device;
            m.playCode = reader.text("play code", longestCode);
            m.watchCode = reader.text("watch code", longestCode);
            return finish<RelayMessage>(reader, std::move(m));
        }
        case logPiece: {
            LogPiece m;
            m.offset = reader.number("offset");
            m.bytes = reader.text("log", longestLogPiece);
            return finish<RelayMessage>(reader, std::move(m));
        }
        case leadRequest: {
            LeadRequest m;
            if (std::optional<uint32_t> device = deviceNumber(reader)) m.device = *device;
            return finish<RelayMessage>(reader, m);
        }
        case stale:
            return finish<RelayMessage>(reader, Stale{});
        case closing:
            return finish<RelayMessage>(reader, Closing{reader.text("reason", longestReason)});
        case members: {
            Members m;
            const uint64_t count = reader.number("player count");
            // Failing here keeps the loop from starting, so a huge count adds no players; a list
            // cut short ends the loop at the first missing number.
            if (count > mostMembers) reader.fail("it names more than " + std::to_string(mostMembers) + " players");
            for (uint64_t i = 0; i < count && !reader.failed(); ++i) {
                if (std::optional<uint32_t> device = deviceNumber(reader)) m.players.push_back(*device);
            }
            m.watchers = reader.number("watcher count");
            return finish<RelayMessage>(reader, std::move(m));
        }
        default:
            problem = "the message is of an unknown type";
            return std::nullopt;
    }
}

}  // namespace volmark::network
