#include "settings/item_reader.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "settings_test_support.hpp"
#include "shell/shared/fatal.hpp"

namespace volmark {
namespace {

TEST(NumberValue, DecimalsRoundToNearestWithTiesToEven) {
    const std::pair<std::string_view, int64_t> cases[] = {
        {"0", 0},       {"15", 15},     {"-3", -3},      {"+7", 7},      {"007", 7},
        {"2.5", 2},     {"3.5", 4},     {"0.5", 0},      {"1.5", 2},     {"-2.5", -2},
        {"-3.5", -4},   {"2.500", 2},   {"2.5001", 3},   {"2.49999", 2}, {"2.6", 3},
        {"5.", 5},      {".5", 0},      {".51", 1},      {"-0.4", 0},    {"32767.5", 32768},
        {"99999999999999999999", numberLimit}, {"-99999999999999999999", -numberLimit},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(numberValue(text), value) << text;
    }
}

TEST(NumberValue, RejectsWhatIsNoNumber) {
    for (std::string_view text : {"", "abc", "1x2", "--3", "+-1", "-", "+", ".", "1.2.3", "1e3", "0x10", "\"5\""}) {
        EXPECT_FALSE(numberValue(text).has_value()) << text;
    }
}

// The item rules, on a stream: what each read returns and what it leaves.
// A fault that stops the program shows as a failure of the test, since the
// fixture's headless platform is installed.
class ItemReaderTest : public testing::SettingsTest {};

struct Stream {
    explicit Stream(std::string bytes) : in(std::move(bytes)), items(in) {}
    std::string rest() { return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}; }
    std::istringstream in;
    ItemReader items;
};

TEST_F(ItemReaderTest, NumberEndsAtCommaSpaceOrLineEnd) {
    Stream s(" 1 , 22,-3\r\n 4  \r\n5 6 ,7");
    EXPECT_EQ(s.items.readInt16(), 1);
    EXPECT_EQ(s.items.readInt16(), 22);
    EXPECT_EQ(s.items.readInt16(), -3);  // CR LF consumed as one line end
    EXPECT_EQ(s.items.readInt16(), 4);   // spaces, then the line end, belong to it
    EXPECT_EQ(s.items.readInt16(), 5);   // a space with no comma behind it...
    EXPECT_EQ(s.items.readInt16(), 6);   // ...leaves the next character to the next item
    EXPECT_EQ(s.items.readInt16(), 7);   // cut short by the end of the file: taken
}

TEST_F(ItemReaderTest, StringEndsAtCommaOrLineEndWithoutTrailingSpaces) {
    Stream s("   MY TILE.PUT   ,GRASS.PUT\r\n\"A, B \" , \"C\"\r\n,LAST");
    EXPECT_EQ(s.items.readString(), "MY TILE.PUT");
    EXPECT_EQ(s.items.readString(), "GRASS.PUT");
    EXPECT_EQ(s.items.readString(), "A, B ");  // quoted: commas and spaces kept
    EXPECT_EQ(s.items.readString(), "C");      // the line end after the quote ends it
    EXPECT_EQ(s.items.readString(), "");
    EXPECT_EQ(s.items.readString(), "LAST");
}

TEST_F(ItemReaderTest, ConsumesNothingAfterTheLastItemAskedFor) {
    Stream numbers(" 1000 \r\n 2000 \r\n");
    EXPECT_EQ(numbers.items.readInt32(), 1000);
    EXPECT_EQ(numbers.rest(), " 2000 \r\n");

    Stream spaced("12 x");
    EXPECT_EQ(spaced.items.readInt16(), 12);
    EXPECT_EQ(spaced.rest(), "x");

    // CR LF is one line end; a lone CR or a lone LF is one too.
    const std::pair<std::string, std::string> lineEnds[] = {
        {"A.PUT\r\nB", "B"}, {"A.PUT\rB", "B"}, {"A.PUT\nB", "B"},
        {"A.PUT  \nB", "B"}, {"A.PUT\n\nB", "\nB"}, {"A.PUT\n\r\nB", "\r\nB"},
    };
    for (const auto& [bytes, rest] : lineEnds) {
        Stream name(bytes);
        EXPECT_EQ(name.items.readString(), "A.PUT") << bytes;
        EXPECT_EQ(name.rest(), rest) << bytes;
        Stream number("12" + bytes.substr(5));
        EXPECT_EQ(number.items.readInt16(), 12) << bytes;
        EXPECT_EQ(number.rest(), rest) << bytes;
    }
}

TEST_F(ItemReaderTest, EndOfFileBeforeAnItemIsPastEnd) {
    for (std::string bytes : {"", "    ", " 5 ,  "}) {
        expectStop([&] {
            Stream s(bytes);
            s.items.readInt16();
            s.items.readInt16();
        }, message::pastEnd);
    }
    expectStop([] {
        Stream s(" 5 ,");
        s.items.readInt16();
        s.items.readString();
    }, message::pastEnd);
}

TEST_F(ItemReaderTest, RangesOfTheTwoWidths) {
    Stream fits("-32768,32767,-2147483648,2147483647");
    EXPECT_EQ(fits.items.readInt16(), -32768);
    EXPECT_EQ(fits.items.readInt16(), 32767);
    EXPECT_EQ(fits.items.readInt32(), INT32_MIN);
    EXPECT_EQ(fits.items.readInt32(), INT32_MAX);

    for (std::string bytes : {"32768", "-32769", "32767.5", "40000"}) {
        expectStop([&] { Stream(bytes).items.readInt16(); }, message::overflow);
    }
    for (std::string bytes : {"2147483648", "-2147483649", "99999999999999999999"}) {
        expectStop([&] { Stream(bytes).items.readInt32(); }, message::overflow);
    }
}

}  // namespace
}  // namespace volmark
