#pragma once
// Browsing the ground tile files of the data directory for the options screen.

#include <cstdint>
#include <string>

namespace volmark {

// A non-empty pattern (a directory part, then a name with the wildcards "*"
// and "?") starts a new directory search restricted by the attribute word
// and returns the first matching name; an empty pattern returns the next name
// of the open search. Names come whole, without their directory part. A name
// that a match could not load as it stands (spaces before or after it, a
// directory or drive character) or that the settings file could not hold and
// read back as the same name is passed over. Empty when nothing (more)
// matches or no search is open.
std::string findFile(const std::string& pattern, const int16_t& attributes);

// Starts a new search of the data directory's "*.put" files (ordinary
// files only) and returns the first; empty when there is none.
std::string firstTileFile();

// Sets tileFile to the next "*.put" file of the data directory, starting
// again at the first after the last one (or when no search is open); empty
// when there is none.
void nextTileFile();

}  // namespace volmark
