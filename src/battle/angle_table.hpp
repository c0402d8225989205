#pragma once
// The sine and cosine of the aim's angles, from one fixed table.
//
// Math libraries differ in the last bit of sin and cos (the desktop's C
// library rounds correctly; the browser build's does not at 9 of the 181
// angles), and one bit in a shot's launch speed can move its landing pixel.
// So the aim marker and the flight take these values from a committed table,
// the same in every build: the double nearest to the sine and cosine of
// `angle * 3.141592654 / 180` (computed in double), for every whole angle the
// aim can reach. tools/make_angle_table.cpp writes angle_table_values.cpp.

#include <array>
#include <cstdint>

namespace volmark {

constexpr int16_t firstTableAngle = 0, lastTableAngle = 180;
constexpr std::size_t angleTableSize = lastTableAngle - firstTableAngle + 1;

// The radians of a whole angle in degrees, as the game computes them.
double angleRadians(int16_t degrees);

// sin and cos of angleRadians(degrees): from the table for the aim's angles,
// from the math library for any other (which the game never reaches).
double angleSine(int16_t degrees);
double angleCosine(int16_t degrees);

// The table itself (angle_table_values.cpp), index = degrees.
extern const std::array<double, angleTableSize> angleSines;
extern const std::array<double, angleTableSize> angleCosines;

}  // namespace volmark
