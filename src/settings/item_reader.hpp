#pragma once
// The reader of the settings files' text items. A file is a stream of bytes
// read item after item; line ends count only as item ends, so items may stand
// on one line or be spread over several. A line end is CR LF, as the game
// writes it, or a lone LF or CR, as a text editor may write it.
//
// Before every item, spaces are skipped. When the file ends there, before the
// first character of an item that is still needed, the program stops with
// "Input past end of file". An item that the end of the file cuts short is
// taken as it stands, so a file whose last line has no line end still reads.
// Nothing after the last item that is asked for is ever consumed.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace volmark {

// The value of a numeric item's text: an optional sign, decimal digits and an
// optional fraction after a point (at least one digit in all), rounded to the
// nearest integer with ties to even. Magnitudes beyond any setting's range
// come back as +-numberLimit, so they are still seen to overflow. nullopt when
// the text is not such a number (exponents and radix prefixes are not taken:
// the game never writes them).
constexpr int64_t numberLimit = int64_t{1} << 40;
std::optional<int64_t> numberValue(std::string_view text);

class ItemReader {
public:
    // `file` names the file the stream reads, as the game opened it; a stop
    // for its contents then also says which file and item it was on
    // standard error. Text that is no file (empty name) stops without it.
    explicit ItemReader(std::istream& in, std::string file = {}) : in_(in), file_(std::move(file)) {}

    // A numeric item for a 16-bit setting; stops with "Overflow" outside
    // -32768 to 32767, and with "Bad number in settings file" when the item
    // holds no number (nothing at all, or letters).
    int16_t readInt16();
    // A numeric item for the 32-bit delay scale; stops with "Overflow"
    // outside its range.
    int32_t readInt32();
    // A string item: up to the next comma or line end with trailing spaces
    // removed, or, when it begins with a double quote, everything up to the
    // closing quote (commas included).
    std::string readString();

private:
    int64_t readNumber();
    // A number that must fit Int; stops with "Overflow" when it does not.
    template <class Int>
    Int readInRange();
    std::string readQuoted();
    void skipSpaces();
    void startItem();  // skips spaces; stops when the file has ended
    void endLine();    // consumes a CR LF, or a lone CR or LF
    bool endsItemAfterSpaces();
    int next() { return in_.peek(); }
    // Stops with the message, saying why beside it when the text is a file's.
    [[noreturn]] void stop(std::string_view message, const std::string& why) const;

    std::istream& in_;
    std::string file_;
    int item_ = 0;     // the item being read, from 1
    std::string text_;  // the last numeric item's text
};

}  // namespace volmark
