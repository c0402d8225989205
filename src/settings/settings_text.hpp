#pragma once
// The exact bytes the game writes into its settings files.

#include <cstdint>
#include <string>

namespace volmark {

// The six values of "options.cfg", in file order.
struct OptionValues {
    int16_t terrainType = 0;
    int16_t groundColour = 0;
    int16_t backgroundColour = 0;
    std::string tileFile;
    int16_t projectileColour = 0;
    int16_t surfaceColour = 0;

    bool operator==(const OptionValues&) const = default;
};

// A sign character (space for zero and above, "-" below), the digits of the
// magnitude, one space: 15 -> " 15 ", -3 -> "-3 ".
std::string integerText(int32_t value);

// The tile file name as it goes into the file: exactly as held, except that
// a name which would not read back the same unquoted (one holding a comma, CR
// or LF, starting with a space or a double quote, or ending with a space) is
// written between double quotes, when it holds no double quote itself.
std::string tileFileText(const std::string& name);

// The one line of "options.cfg": the six items separated by single commas,
// then CR LF.
std::string optionsLine(const OptionValues& values);

// The one line of "delay.cfg": the delay scale, then CR LF.
std::string delayLine(int32_t delayScale);

}  // namespace volmark
