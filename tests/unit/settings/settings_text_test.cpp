#include "settings/settings_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace volmark {
namespace {

TEST(IntegerText, SignPositionDigitsAndOneSpace) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, " 0 "},
        {15, " 15 "},
        {-3, "-3 "},
        {1000, " 1000 "},
        {32767, " 32767 "},
        {-32768, "-32768 "},
        {std::numeric_limits<int32_t>::max(), " 2147483647 "},
        {std::numeric_limits<int32_t>::min(), "-2147483648 "},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(integerText(value), text) << value;
    }
}

TEST(OptionsLine, ExactBytes) {
    struct Case {
        OptionValues values;
        std::string bytes;
    };
    const Case cases[] = {
        {{1, 22, 0, "GRASS.PUT", 15, 4}, " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n"},
        {{0, 0, 0, "", 0, 0}, " 0 , 0 , 0 ,, 0 , 0 \r\n"},
        {{-1, -32768, 32767, "a.put", -15, 255}, "-1 ,-32768 , 32767 ,a.put,-15 , 255 \r\n"},
        // Spaces inside a name need no quotes: they read back.
        {{1, 2, 3, "MY TILE.PUT", 4, 5}, " 1 , 2 , 3 ,MY TILE.PUT, 4 , 5 \r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(optionsLine(c.values), c.bytes);
    }
    EXPECT_EQ(optionsLine(cases[0].values).size(), 33u);
}

// A name the unquoted form would cut or trim goes between quotes, so saving
// never changes which tile file the next match loads.
TEST(TileFileText, QuotesOnlyNamesThatWouldNotReadBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"GRASS.PUT", "GRASS.PUT"},
        {"", ""},
        {"my,tile.put", "\"my,tile.put\""},
        {" lead.put", "\" lead.put\""},
        {"trail.put ", "\"trail.put \""},
        {"two\nlines.put", "\"two\nlines.put\""},  // a lone LF ends an item too
        {"\"q.put", "\"q.put"},          // cannot be quoted: written as held
        {"a,\"b.put", "a,\"b.put"},      // likewise
    };
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(tileFileText(name), text) << name;
    }
}

TEST(DelayLine, ExactBytes) {
    EXPECT_EQ(delayLine(1000), std::string("\x20\x31\x30\x30\x30\x20\x0D\x0A", 8));
    EXPECT_EQ(delayLine(-7), "-7 \r\n");
    EXPECT_EQ(delayLine(0), " 0 \r\n");
}

}  // namespace
}  // namespace volmark
