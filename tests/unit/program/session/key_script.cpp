/*
 * Parses a key script file for tests, reporting open or parse failures as test failures.
 */
#include "program/session/key_script.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace volmark::testing {

KeyScript readKeyScript(const std::filesystem::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::string problem;
    std::optional<KeyScript> script = volmark::readKeyScript(in, problem);
    EXPECT_TRUE(script) << path << ": " << problem;
    // EXPECT_TRUE lets execution continue, so a failed parse still gets here and yields a default
    // KeyScript.
    return script.value_or(KeyScript{});
}

}  // namespace volmark::testing
