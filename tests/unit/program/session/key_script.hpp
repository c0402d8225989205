#pragma once
// The replay fixtures' key scripts (*.keys) for the session tests: the
// scripted backend's reader (platform/headless/key_script.hpp), failing the
// test on a line it cannot take.

#include <filesystem>

#include "platform/headless/key_script.hpp"

namespace volmark::testing {

// Reads a *.keys file; fails the test (and gives an empty script) on a bad line.
KeyScript readKeyScript(const std::filesystem::path& path);

}  // namespace volmark::testing
