#include "settings/item_reader.hpp"

#include <limits>

#include "shell/shared/fatal.hpp"
#include "shell/shared/file_failure.hpp"

namespace volmark {

namespace {

constexpr int endOfFile = std::char_traits<char>::eof();
constexpr int space = ' ', comma = ',', cr = '\r', lf = '\n', quote = '"';

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An item's text as a stop's reason shows it: at most 40 bytes of it, with
// the bytes that cannot be seen escaped (see shownBytes).
std::string shown(const std::string& text) {
    constexpr std::size_t most = 40;
    return text.size() <= most ? shownBytes(text) : shownBytes(text.substr(0, most)) + "...";
}

// The UTF-8 byte-order mark, which some editors write at the start of a text
// file. The game reads bytes and takes it for part of the first item.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Why a numeric item is no number, its text between quotes. A byte-order
// mark is named as such: escaped alone, "\xEF\xBB\xBF1" would still leave
// the player guessing where the bytes came from.
std::string noNumberReason(int item, const std::string& text) {
    std::string reason = "item " + std::to_string(item) + " is no number: \"" + shown(text) + "\"";
    if (text.find(byteOrderMark) != std::string::npos) {
        reason += " (" + shownBytes(byteOrderMark) + " is a byte-order mark; save the file without one)";
    }
    return reason;
}

// A line ends with CR LF as the game writes it, or with a lone LF or CR as
// text editors write it; each ends an item the way a comma does.
bool startsLineEnd(int c) { return c == cr || c == lf; }

// Rounds the magnitude whole.fraction to the nearest integer, ties to even,
// deciding from the fraction's digits so no binary rounding creeps in.
int64_t roundHalfEven(int64_t whole, std::string_view fraction) {
    if (fraction.empty() || fraction[0] < '5') {
        return whole;
    }
    bool aboveHalf = fraction[0] > '5' || fraction.find_first_not_of('0', 1) != std::string_view::npos;
    return aboveHalf || whole % 2 == 1 ? whole + 1 : whole;
}

}  // namespace

std::optional<int64_t> numberValue(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    auto allDigits = [](std::string_view part) {
        for (char c : part) {
            if (!isDigit(c)) return false;
        }
        return true;
    };
    if (whole.size() + fraction.size() == 0 || !allDigits(whole) || !allDigits(fraction)) {
        return std::nullopt;
    }
    int64_t magnitude = 0;
    for (char c : whole) {
        magnitude = std::min(numberLimit, magnitude * 10 + (c - '0'));
    }
    magnitude = std::min(numberLimit, roundHalfEven(magnitude, fraction));
    return negative ? -magnitude : magnitude;
}

void ItemReader::skipSpaces() {
    while (next() == space) {
        in_.get();
    }
}

void ItemReader::stop(std::string_view message, const std::string& why) const {
    stopForFileContents(file_, why, message);
}

void ItemReader::startItem() {
    ++item_;
    skipSpaces();
    if (next() == endOfFile) {
        stop(message::pastEnd, "file too short (item " + std::to_string(item_) + " missing)");
    }
}

void ItemReader::endLine() {
    if (in_.get() == cr && next() == lf) {
        in_.get();
    }
}

// After an item and the spaces behind it, a comma or a line end belongs to
// that item; anything else starts the next one.
bool ItemReader::endsItemAfterSpaces() {
    skipSpaces();
    if (next() == comma) {
        in_.get();
        return true;
    }
    if (startsLineEnd(next())) {
        endLine();
        return true;
    }
    return false;
}

int64_t ItemReader::readNumber() {
    startItem();
    text_.clear();
    while (next() != endOfFile && next() != comma && next() != space && !startsLineEnd(next())) {
        text_ += static_cast<char>(in_.get());
    }
    if (next() == comma) {
        in_.get();
    } else if (startsLineEnd(next())) {
        endLine();
    } else if (next() == space) {
        endsItemAfterSpaces();
    }
    std::optional<int64_t> value = numberValue(text_);
    if (!value) {
        stop(message::badSettingsNumber, noNumberReason(item_, text_));
    }
    return *value;
}

template <class Int>
Int ItemReader::readInRange() {
    int64_t value = readNumber();
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
        stop(message::overflow, "item " + std::to_string(item_) + " is out of range: " + shown(text_));
    }
    return static_cast<Int>(value);
}

int16_t ItemReader::readInt16() { return readInRange<int16_t>(); }

int32_t ItemReader::readInt32() { return readInRange<int32_t>(); }

std::string ItemReader::readQuoted() {
    in_.get();  // the opening quote
    std::string text;
    while (next() != endOfFile && next() != quote) {
        text += static_cast<char>(in_.get());
    }
    if (next() == quote) {
        in_.get();
        endsItemAfterSpaces();
    }
    return text;
}

std::string ItemReader::readString() {
    startItem();
    if (next() == quote) {
        return readQuoted();
    }
    std::string text;
    while (next() != endOfFile && next() != comma && !startsLineEnd(next())) {
        text += static_cast<char>(in_.get());
    }
    if (next() == comma) {
        in_.get();
    } else if (startsLineEnd(next())) {
        endLine();
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace volmark
