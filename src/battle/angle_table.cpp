#include "battle/angle_table.hpp"

#include <cmath>

namespace volmark {

namespace {

// The game's own value of pi: at 30, 60 and 120 degrees the aim corner lies
// within 1e-8 of a half, and this value decides which way it rounds.
constexpr double pi = 3.141592654;

bool inTable(int16_t degrees) { return degrees >= firstTableAngle && degrees <= lastTableAngle; }

}  // namespace

double angleRadians(int16_t degrees) { return static_cast<double>(degrees) * pi / 180.0; }

double angleSine(int16_t degrees) {
    if (inTable(degrees)) return angleSines[static_cast<std::size_t>(degrees - firstTableAngle)];
    return std::sin(angleRadians(degrees));
}

double angleCosine(int16_t degrees) {
    if (inTable(degrees)) return angleCosines[static_cast<std::size_t>(degrees - firstTableAngle)];
    return std::cos(angleRadians(degrees));
}

}  // namespace volmark
