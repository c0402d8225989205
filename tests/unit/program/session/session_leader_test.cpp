// A device that leads a whole session alone: its log is the recording of
// the same keys, byte for byte, once its marks are left out; so the session
// changes nothing of what a recording holds, and plays back as one.

#include <gtest/gtest.h>

#include "program/session/session_fixture.hpp"

namespace volmark::testing {
namespace {

class SessionLeaderTest : public SessionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SessionLeaderTest, ItsLogIsTheRecordingOnceItsMarksAreLeftOut) {
    const KeyScript script = readKeyScript(std::filesystem::path(VOLMARK_SOURCE_DIR) / "tests/replays" / GetParam());
    SessionHarness session("./data/", {script});
    session.play();
    session.finishAll();
    expectOneSession(session);
    const std::string log = session.room().log().bytes();
    EXPECT_NE(withoutMarks(log), log) << "a leader marks how far it has got";
    EXPECT_EQ(withoutMarks(log), record(script));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SessionLeaderTest,
                         ::testing::Values("match_to_a_winner.keys", "options_edit_and_done.keys",
                                           "setup_typed_names.keys"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace volmark::testing
