#pragma once
// The directory search: the names in one directory that match a wildcard
// pattern, handed out one at a time. One search is open at a time; it lives
// for the run until a new search replaces it or closeDirectorySearch() ends it.

#include <cstdint>
#include <string>
#include <string_view>

namespace volmark {

// The attribute bits a search may ask for. Ordinary files are always
// included; hidden entries (names starting with a dot) and directories only
// when their bit is set. The archive bit asks for nothing beyond ordinary
// files.
namespace fileAttribute {
constexpr uint16_t hidden = 2;
constexpr uint16_t directory = 16;
constexpr uint16_t archive = 32;
}  // namespace fileAttribute

// Whether a name matches a pattern in which "*" stands for any run of
// characters and "?" for exactly one, letters compared without regard to case.
bool wildcardMatches(std::string_view pattern, std::string_view name);

// Starts a new search for the pattern (a directory part, then a name that may
// hold wildcards; no directory part means the working directory) and returns
// the first matching name without its directory part. Names come in order of
// their letters without regard to case, equal ones byte by byte, so every
// machine steps through the same order. Empty when nothing matches or the
// directory cannot be read.
std::string findFirstFile(const std::string& pattern, uint16_t attributes);

// The next name of the open search; empty after the last one or when no
// search is open.
std::string findNextFile();

// Ends the open search, if any.
void closeDirectorySearch();

}  // namespace volmark
