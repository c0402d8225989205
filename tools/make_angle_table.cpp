// Writes src/battle/angle_table_values.cpp: the sine and cosine of every
// whole aim angle, correctly rounded to double, to standard output.
//
//   make_angle_table > src/battle/angle_table_values.cpp
//
// The values are taken in long double and rounded once to double, so the
// table does not depend on the last bit of this machine's sin and cos. It is
// committed, and every build (desktop and browser) reads the same values;
// tests/unit/battle/angle_table_test.cpp checks it against this computation.

#include <cmath>
#include <cstdio>

#include "battle/angle_table.hpp"

namespace {

void printColumn(const char* name, long double (*function)(long double)) {
    std::printf("const std::array<double, angleTableSize> %s = {\n", name);
    for (int degrees = volmark::firstTableAngle; degrees <= volmark::lastTableAngle; ++degrees) {
        const long double radians = volmark::angleRadians(static_cast<int16_t>(degrees));
        std::printf("    %a,  // %d\n", static_cast<double>(function(radians)), degrees);
    }
    std::printf("};\n");
}

}  // namespace

int main() {
    std::printf("// Written by tools/make_angle_table.cpp: do not edit. The double nearest to\n"
                "// the sine and cosine of each aim angle's radians (see angle_table.hpp).\n\n"
                "#include \"battle/angle_table.hpp\"\n\nnamespace volmark {\n\n");
    printColumn("angleSines", sinl);
    std::printf("\n");
    printColumn("angleCosines", cosl);
    std::printf("\n}  // namespace volmark\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
