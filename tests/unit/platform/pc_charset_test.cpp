#include "platform/pc_charset.hpp"

#include <gtest/gtest.h>

namespace volmark {
namespace {

struct TextCase {
    const char* utf8;
    std::string pc;
};

TEST(PcCharset, TypedTextBecomesPcBytes) {
    const TextCase cases[] = {
        {"Hello, 42!", "Hello, 42!"},
        {"\xC3\xA9", "\x82"},           // é
        {"\xC3\xBC", "\x81"},           // ü
        {"\xC3\x91", "\xA5"},           // Ñ
        {"\xC3\x9F", "\xE1"},           // ß
        {"\xCE\xB2", "\xE1"},           // β, drawn like ß on the PC
        {"\xE2\x96\x88", "\xDB"},       // full block
        {"\xE2\x96\x84", "\xDC"},       // lower half block
        {"\xE2\x96\x80", "\xDF"},       // upper half block
        {"\xC2\xA0", "\xFF"},           // no-break space
        {"\xE2\x8C\x82", "\x7F"},       // the house of code 127
        {"~", "~"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(pcBytesFromUtf8(c.utf8), c.pc) << c.utf8;
    }
}

TEST(PcCharset, CharactersWithoutAPcCodeAreDropped) {
    const TextCase cases[] = {
        {"a\xE2\x82\xAC" "b", "ab"},           // the euro sign
        {"\xF0\x9F\x98\x80", ""},              // an emoji, four bytes
        {"x\xC5\x82y", "xy"},                  // Polish l with stroke
        {"\t\x01", ""},                        // control characters
        {"\xC3", ""},                          // a sequence cut short
        {"\x80" "a", "a"},                     // a stray continuation byte
        {"\xC0\xAF" "b", "b"},                 // an overlong '/'
        {"\xE2\x96" "c", "c"},                 // a three-byte sequence cut short
        {"\xFF\xFE", ""},                      // bytes UTF-8 never uses
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(pcBytesFromUtf8(c.utf8), c.pc) << testing::PrintToString(std::string(c.utf8));
    }
}

TEST(PcCharset, EveryPrintableCodeSurvivesTheTripThroughUtf8) {
    // The two directions agree on all 224 printable PC codes, and no two
    // codes share a Unicode character on the way out.
    for (int code = 32; code < 256; ++code) {
        std::string byte(1, static_cast<char>(code));
        EXPECT_EQ(pcBytesFromUtf8(utf8FromPcBytes(byte)), byte) << code;
    }
}

TEST(PcCharset, ConsoleBytesBecomeTerminalText) {
    EXPECT_EQ(utf8FromPcBytes("Credits:"), "Credits:");
    EXPECT_EQ(utf8FromPcBytes("\xDB\xDC\xDF "), "\xE2\x96\x88\xE2\x96\x84\xE2\x96\x80 ");
    EXPECT_EQ(utf8FromPcBytes("\x82t\x82"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(utf8FromPcBytes(std::string("a\0\x1b" "b", 4)), "a??b");
}

}  // namespace
}  // namespace volmark
