// The game's run as every entry point runs it, and the reason it hands back
// after a fatal stop: the line that named the file and why, the same that
// standard error got, for the message box and the page. Other ends hand
// back nothing.

#include "program/run_game.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/shipped_data.hpp"
#include "platform/set1.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

class RunGameTest : public testing::GameTest {
protected:
    // Runs the game on the headless platform from `folder`, a key pressed
    // for the stop's wait; returns the status, and the reason in `reason`.
    int run(const std::string& folder, std::string& reason) {
        headless.pressAt(headless.now() + 1000, set1::space);
        reason = "(not set)";
        ::testing::internal::CaptureStderr();
        const int status = runGame(headless, folder, &reason);
        said = ::testing::internal::GetCapturedStderr();
        return status;
    }
    std::string folder() const { return dataDir().string() + "/"; }
    std::string said;
};

TEST_F(RunGameTest, AStopOverAFileHandsBackTheLineThatNamedIt) {
    const struct {
        const char* name;
        std::string delayFile;  // empty: none
        std::string reason;     // after the data folder's path
    } cases[] = {
        {"missing delay.cfg", "", "delay.cfg: no such file"},
        {"letters for the delay", "fast\r\n", "delay.cfg: item 1 is no number: \"fast\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dataDir() / "delay.cfg");
        if (!c.delayFile.empty()) writeDataFile("delay.cfg", c.delayFile);
        std::string reason;
        EXPECT_EQ(run(folder(), reason), 1);
        EXPECT_EQ(reason, folder() + c.reason);
        EXPECT_EQ(said, "volmark: " + reason + "\n");
    }
    std::string reason;
    EXPECT_EQ(run(folder() + "gone/", reason), 1);
    EXPECT_EQ(reason, folder() + "gone/delay.cfg: no such folder");
}

TEST_F(RunGameTest, OtherEndsHandBackNoReason) {
    for (const auto& file : std::filesystem::directory_iterator(testing::shippedDataDir())) {
        std::filesystem::copy_file(file.path(), dataDir() / file.path().filename());
    }
    // Exit from the main menu, and the credits end the program well.
    headless.tapAt(1'000'000, set1::up);
    headless.tapAt(2'000'000, set1::space);
    std::string reason = "(not set)";
    EXPECT_EQ(runGame(headless, folder(), &reason), 0);
    EXPECT_EQ(reason, "");
    // Ended by the platform's own failure (the headless time limit), not by
    // a stop: status 1 and still no reason.
    headless.setTimeLimit(headless.now() + 1'000'000);
    reason = "(not set)";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runGame(headless, folder(), &reason), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("time limit"), std::string::npos);
    EXPECT_EQ(reason, "");
}

}  // namespace
}  // namespace volmark
