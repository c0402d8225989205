#pragma once
// The PC character set (code page 437) and Unicode: typed text arrives from
// the window system (SDL, the browser) as UTF-8 and must become the bytes the
// game knows; console lines leave as PC bytes and must become UTF-8 for the
// terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace volmark {

// The PC code (32 to 255) of a Unicode character; nothing when the PC
// character set has no such character.
std::optional<uint8_t> pcCodeFor(char32_t character);

// The one Unicode character that UTF-8 text holds, or nothing (0) when it
// holds none, more than one, or a malformed or overlong sequence.
char32_t singleCharacter(std::string_view utf8);

// A letter in the other case, as Caps Lock turns it: the ASCII letters and
// the Latin-1 ones from U+00C0 to U+00FE, 32 apart, except the signs U+00D7
// and U+00F7 and the sharp s (U+00DF), which has no capital here. Every other
// character stays as it is.
char32_t otherCase(char32_t character);
// UTF-8 text with every letter in the other case (as otherCase has it); all
// else, malformed sequences too, passes as it is.
std::string otherCaseText(std::string utf8);

// Typed UTF-8 text as PC bytes; characters without a PC code are dropped,
// and so are malformed sequences.
std::string pcBytesFromUtf8(std::string_view utf8);

// PC bytes as UTF-8 for a terminal. Codes 32 to 255 keep their PC glyphs
// (blocks, box lines, accented letters); control codes become '?'.
std::string utf8FromPcBytes(std::string_view bytes);

}  // namespace volmark
