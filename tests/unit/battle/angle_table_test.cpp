#include "battle/angle_table.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace volmark {
namespace {

// The committed table holds what it says: for every aim angle, the double
// nearest to the sine and cosine of the game's radians, taken in long double
// and rounded once. An edited entry, a table generated from a math library
// that is off by a bit, or a change of the game's pi fails here.
TEST(AngleTableTest, HoldsTheCorrectlyRoundedSineAndCosineOfEveryAimAngle) {
    static_assert(LDBL_MANT_DIG > DBL_MANT_DIG, "the check needs a wider long double");
    for (int16_t degrees = firstTableAngle; degrees <= lastTableAngle; ++degrees) {
        SCOPED_TRACE(degrees);
        const long double radians = angleRadians(degrees);
        EXPECT_EQ(angleSines[static_cast<std::size_t>(degrees)], static_cast<double>(sinl(radians)));
        EXPECT_EQ(angleCosines[static_cast<std::size_t>(degrees)], static_cast<double>(cosl(radians)));
        EXPECT_EQ(angleSine(degrees), angleSines[static_cast<std::size_t>(degrees)]);
        EXPECT_EQ(angleCosine(degrees), angleCosines[static_cast<std::size_t>(degrees)]);
    }
}

TEST(AngleTableTest, RadiansUseTheGamesPi) {
    EXPECT_EQ(angleRadians(0), 0.0);
    EXPECT_EQ(angleRadians(180), 3.141592654);
    EXPECT_EQ(angleRadians(45), 45.0 * 3.141592654 / 180.0);
}

// Angles the aim never reaches still get their sine and cosine.
TEST(AngleTableTest, AnglesOutsideTheTableComeFromTheMathLibrary) {
    for (int16_t degrees : {int16_t{-1}, int16_t{181}, int16_t{360}, int16_t{-32768}}) {
        SCOPED_TRACE(degrees);
        EXPECT_EQ(angleSine(degrees), std::sin(angleRadians(degrees)));
        EXPECT_EQ(angleCosine(degrees), std::cos(angleRadians(degrees)));
    }
}

}  // namespace
}  // namespace volmark
