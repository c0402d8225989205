/*
 * Builds the settings lines as strings; numbers bring their own padding, so terrain type 1 and
 * ground colour 15 begin the line as " 1 , 15 ,".
 */
#include "settings/settings_text.hpp"

namespace volmark {

namespace {
constexpr const char* lineEnd = "\r\n";
}

std::string integerText(int32_t value) {
    // Widened before negating, because -2147483648 has no positive counterpart in 32 bits.
    int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
    return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

std::string tileFileText(const std::string& name) {
    // The empty test must come first, since front() and back() need a character.
    bool readsBack = name.find_first_of(",\r\n") == std::string::npos &&
                     (name.empty() || (name.front() != ' ' && name.front() != '"' && name.back() != ' '));
    if (readsBack || name.find('"') != std::string::npos) {
        return name;
    }
    return '"' + name + '"';
}

std::string optionsLine(const OptionValues& values) {
    return integerText(values.terrainType) + "," + integerText(values.groundColour) + "," +
           integerText(values.backgroundColour) + "," + tileFileText(values.tileFile) + "," +
           integerText(values.projectileColour) + "," + integerText(values.surfaceColour) + lineEnd;
}

std::string delayLine(int32_t delayScale) { return integerText(delayScale) + lineEnd; }

}  // namespace volmark
