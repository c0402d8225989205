#pragma once
// Palette files: 256 entries of four bytes (red, green, blue, 0), 6-bit
// components.

#include <string>

namespace volmark {

// Sets all 256 display colours from the named file (dataPath + bare name).
void loadPalette(const std::string& name);

}  // namespace volmark
