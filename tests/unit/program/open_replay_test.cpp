// A replay opened for playing where the data folder is not there: the line
// on standard error says where data/ was looked for and how to get there,
// in place of the first data file being "missing"; every other problem is
// still told as the replay's own.

#include "program/open_replay.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program/data_folder.hpp"
#include "program/replay/replay_format.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

class OpenReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("volmark-open-replay-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // What openReplay says on standard error, and whether it opened.
    std::string saidOpening(const std::string& replay, const std::string& dataFolder, bool& opened,
                            DataFolderReach reach = DataFolderReach::startFolderOrOption) {
        ::testing::internal::CaptureStderr();
        opened = openReplay(replay, dataFolder, reach) != nullptr;
        return ::testing::internal::GetCapturedStderr();
    }

    // A recording that needs the player's own 1.gfx, as a format 1 file
    // does for every picture and a large data folder for its largest files:
    // its header knows the file by size and digest alone.
    std::string recording() const {
        replay::Header header;
        header.programVersion = "volmark test";
        header.files = {{"1.gfx", replay::DataFile::Kind::digest, false, "", 19, 0x0123456789abcdefull}};
        replay::Event end;
        end.type = replay::RecordType::end;
        const fs::path path = folder_ / "session.vmr";
        std::ofstream(path, std::ios::binary)
            << std::string(replay::signature) + replay::encodeHeader(header) + replay::encodeEvent(end);
        return path.string();
    }
    fs::path folder_;
};

// Each program names only the way it has to the folder: the desktop
// program its starting folder and -C, the replay checker under Node (which
// has no -C) its working folder.
TEST_F(OpenReplayTest, WithoutADataFolderSaysWhereToStart) {
    const std::string dataFolder = (folder_ / "data").string() + "/";
    const struct {
        DataFolderReach reach;
        std::string way;
    } programs[] = {
        {DataFolderReach::startFolderOrOption,
         "start volmark in the folder that holds data/, or name that folder with -C DIR"},
        {DataFolderReach::workingFolderOnly, "run volmark-verify.js in the folder that holds data/"},
    };
    for (const auto& program : programs) {
        bool opened = true;
        const std::string said = saidOpening(recording(), dataFolder, opened, program.reach);
        EXPECT_FALSE(opened);
        EXPECT_EQ(said, "volmark: there is no data folder at " + dataFolder + "; " + program.way + "\n");
        EXPECT_EQ(said, missingDataFolderHint(dataFolder, program.reach));
    }
    // A data folder given relative to the working folder is named absolute.
    const std::string relative = missingDataFolderHint("./data/", DataFolderReach::workingFolderOnly);
    EXPECT_NE(relative.find(fs::current_path().string() + "/data/;"), std::string::npos) << relative;
}

TEST_F(OpenReplayTest, OtherProblemsAreTheReplaysOwn) {
    bool opened = true;
    // No replay file: told as such even with no data folder beside it.
    const std::string missingReplay = (folder_ / "none.vmr").string();
    EXPECT_EQ(saidOpening(missingReplay, (folder_ / "data/").string(), opened),
              "replay: cannot read " + missingReplay + "\n");
    EXPECT_FALSE(opened);
    // A data folder that lacks the recording's picture names it.
    fs::create_directories(folder_ / "data");
    EXPECT_EQ(saidOpening(recording(), (folder_ / "data/").string(), opened), "replay: data/1.gfx is missing\n");
    EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace volmark
