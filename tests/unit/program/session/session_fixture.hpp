#pragma once
// A working folder of its own for each session test, holding a copy of the
// shipped data as data/, entered for the test's length; and what tests of
// whole sessions check at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program/session/session_harness.hpp"

namespace volmark::testing {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path folder() const { return folder_; }
    // The replay of `log` played with --verify's checks: the verdict line,
    // or the reason it could not be played.
    static std::string verdictOf(const std::string& log);
    // A recording of the script on a scripted machine in ./data/.
    static std::string record(const KeyScript& script);
    // The log's bytes without its mark records.
    static std::string withoutMarks(const std::string& log);
    // After a whole session: every device still there holds the room's log,
    // ended its game as the log did, and last showed the same frame; the
    // log verifies as a replay.
    static void expectOneSession(SessionHarness& session);

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

}  // namespace volmark::testing
