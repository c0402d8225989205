#pragma once
// Letters of the ASCII range compared and folded without regard to case.
// File names, extensions and wildcard patterns are matched this way on every
// machine, whatever the C library's locale would say about other bytes.

#include <string>
#include <string_view>

namespace volmark {

// 'A' to 'Z' become 'a' to 'z'; every other byte stays as it is.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = asciiLower(c);
    }
    return result;
}

// Whether `text` ends in `tail`, letters compared without regard to case.
constexpr bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) {
        return false;
    }
    text.remove_prefix(text.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(tail[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace volmark
