#include "platform/backend/pc_charset.hpp"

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

TEST(PcCharset, SingleCharacterReadsOneUtf8Character) {
    EXPECT_EQ(singleCharacter("a"), U'a');
    EXPECT_EQ(singleCharacter("\xc3\xa9"), U'\u00e9');
    EXPECT_EQ(singleCharacter("\xe2\x96\x88"), U'\u2588');
    EXPECT_EQ(singleCharacter("\xf0\x9f\x98\x80"), U'\U0001F600');
    // None, more than one, malformed, and an overlong 'A'.
    for (const char* none : {"", "ab", "Enter", "\xc3", "\xc3(", "\x80", "\xff", "\xc1\x81"}) {
        EXPECT_EQ(singleCharacter(none), 0u) << none;
    }
}

TEST(PcCharset, OtherCaseTurnsOnlyLettersRound) {
    const std::pair<char32_t, char32_t> turned[] = {
        {U'a', U'A'}, {U'Z', U'z'}, {U'\u00c0', U'\u00e0'}, {U'\u00fe', U'\u00de'}, {U'\u00e4', U'\u00c4'}};
    for (const auto& [from, to] : turned) {
        EXPECT_EQ(otherCase(from), to);
        EXPECT_EQ(otherCase(to), from);
    }
    for (char32_t kept : {U'0', U'@', U'[', U'`', U'{', U'\u00d7', U'\u00f7', U'\u00df', U'\u00ff', U'\u20ac'}) {
        EXPECT_EQ(otherCase(kept), kept);
    }
}

TEST(PcCharset, OtherCaseTextTurnsOnlyLettersRound) {
    EXPECT_EQ(otherCaseText("azAZ09 @[`{"), "AZaz09 @[`{");
    // Latin-1: À and à, Þ and þ turn; ×, ÷, ß and ÿ do not; the euro sign
    // (three bytes) passes whole.
    EXPECT_EQ(otherCaseText("\xC3\x80\xC3\xA0\xC3\x9E\xC3\xBE"), "\xC3\xA0\xC3\x80\xC3\xBE\xC3\x9E");
    const std::string fixed = "\xC3\x97\xC3\xB7\xC3\x9F\xC3\xBF\xE2\x82\xAC";
    EXPECT_EQ(otherCaseText(fixed), fixed);
}

}  // namespace
}  // namespace volmark
