/*
 * Converts text between UTF-8 and the PC's one-byte character codes, and swaps the case of
 * letters. Both directions share one table: its index plus 128 is the PC code, so a lookup by code
 * is direct and a lookup by character is a search. UTF-8 input passes through one decoder that
 * reports malformed sequences as nothing, which callers drop or turn into 0. The case swap for
 * whole strings works on the bytes directly.
 */
#include "platform/backend/pc_charset.hpp"

#include <array>

namespace volmark {

namespace {

// Unicode of the PC codes 128 to 255, in code order.
constexpr std::array<char16_t, 128> upperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The PC shows code 127 as a small house.
constexpr char32_t house = 0x2302;

// Three bytes are enough here because the callers pass only the house and 16-bit table entries:
// 0x2302 becomes E2 8C 82.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the UTF-8 sequence at text[at], advancing at; nothing for a
// malformed or overlong sequence (which is skipped).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at) {
    auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    // Counts the continuation bytes that follow the lead, with -1 for a byte that cannot start a
    // sequence. The lead is already consumed, so a caller's loop advances even on bad input.
    int length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length < 0 || lead >= 0xF8) {
        return std::nullopt;  // a stray continuation byte or an invalid lead
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t value = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            // The offending byte is not consumed, so the next call starts on it and a valid
            // character after a truncated sequence survives.
            return std::nullopt;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    // Indexed by continuation count: a smaller value had a shorter encoding, so C0 80, which
    // decodes to 0, is refused.
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<uint8_t> pcCodeFor(char32_t c) {
    if (c >= 32 && c < 127) {
        return static_cast<uint8_t>(c);
    }
    if (c == house) {
        return 127;
    }
    for (std::size_t i = 0; i < upperHalf.size(); ++i) {
        if (upperHalf[i] == c) {
            return static_cast<uint8_t>(128 + i);
        }
    }
    // The German sharp s and the Greek small beta share the PC's code 225.
    if (c == 0x03B2) {
        // This works one way only: code 225 converts back to U+00DF, the table's entry.
        return 225;
    }
    return std::nullopt;
}

char32_t singleCharacter(std::string_view utf8) {
    std::size_t at = 0;
    if (utf8.empty()) {
        return 0;
    }
    const std::optional<char32_t> character = decodeUtf8(utf8, at);
    // Leftover bytes mean more than one character, which gives 0 just like empty or malformed
    // input.
    return character && at == utf8.size() ? *character : 0;
}

char32_t otherCase(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
        return c ^ 0x20;
    }
    // Cases in this block differ by 0x20, as in 0xC9 and 0xE9. The multiplication and division
    // signs are not letters, and sharp s and 0xFF have no partner within the block, so these stay
    // unchanged.
    const bool latin1Letter = c >= 0xC0 && c <= 0xFE && c != 0xD7 && c != 0xF7 && c != 0xDF;
    return latin1Letter ? c ^ 0x20 : c;
}

std::string otherCaseText(std::string utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            utf8[i] = static_cast<char>(otherCase(byte));
        } else if (byte == 0xC3 && i + 1 < utf8.size() && (utf8[i + 1] & 0xC0) == 0x80) {
            // U+00C0 to U+00FF: the second byte holds the low six bits, and
            // a letter's other case differs from it in one of them.
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            // For bytes C3 A9 this rebuilds 0xE9, turns it into 0xC9 and stores 0x89. The lead
            // byte stays C3 and the string keeps its length.
            const char32_t turned = otherCase(0xC0 | (next & 0x3F));
            utf8[i + 1] = static_cast<char>(0x80 | (turned & 0x3F));
            ++i;
        }
    }
    return utf8;
}

std::string pcBytesFromUtf8(std::string_view utf8) {
    std::string bytes;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (auto c = decodeUtf8(utf8, at)) {
            // Characters without a PC code are dropped, and so are control characters below 32, so
            // the result can hold fewer characters than the input.
            if (auto code = pcCodeFor(*c)) {
                bytes += static_cast<char>(*code);
            }
        }
    }
    return bytes;
}

std::string utf8FromPcBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        auto code = static_cast<unsigned char>(byte);
        if (code < 32) {
            // Codes below 32 are not kept, so a string containing them does not survive a round
            // trip.
            out += '?';
        } else if (code < 127) {
            out += static_cast<char>(code);
        } else if (code == 127) {
            appendUtf8(out, house);
        } else {
            appendUtf8(out, upperHalf[code - 128]);
        }
    }
    return out;
}

}  // namespace volmark
