// Whole sessions of the game recorded and played back through the replay
// session: the private copy of the data directory, the checks of the
// player's pictures, and the one-line answers to files that cannot be played.

#include "program/replay/replay_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/shipped_data.hpp"
#include "program/data_folder.hpp"
#include "program/replay/recording_platform.hpp"
#include "program/replay/replay_digest.hpp"
#include "platform/set1.hpp"
#include "shell/startup.hpp"
#include "shell/shared/state.hpp"
#include "support/game_fixture.hpp"

namespace volmark::replay {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The game in a working directory holding a copy of the shipped data.
class ReplaySessionTest : public volmark::testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const auto& file : fs::directory_iterator(volmark::testing::shippedDataDir())) {
            fs::copy_file(file.path(), dataDir() / file.path().filename());
        }
        previous_ = fs::current_path();
        fs::current_path(dataDir().parent_path());
    }
    void TearDown() override {
        fs::current_path(previous_);
        GameTest::TearDown();
    }

    // Options, the projectile colour up by ten, Done (which saves both
    // settings files), then Exit and the credits.
    void recordOptionsSession() {
        scriptOptionsSession();
        ASSERT_EQ(recordSession(), 0);
    }
    void scriptOptionsSession() {
        const uint8_t down = set1::down, space = set1::space, enter = set1::enter;
        int64_t at = 500'000;
        for (uint8_t key : {down, space, down, down, down, down, enter, down, down, down, space, down, down, down, space}) {
            headless.tapAt(at, key);
            at += 500'000;
        }
    }

    // Records whatever the script does from start-up in session.vmr.
    int recordSession() {
        std::FILE* file = std::fopen("session.vmr", "wb");
        EXPECT_NE(file, nullptr);
        auto recorder = startRecording(file, "session.vmr", headless, "volmark test", defaultDataFolder,
                                       [this] { return headless.now(); });
        installPlatform(recorder.get());
        int status = exitStatusOf([] { startUp(defaultDataFolder); });
        recorder->finish(status);
        installPlatform(&headless);
        return status;
    }

    struct Verdict {
        int status = -1;
        std::vector<std::string> said;
    };
    Verdict playBack() {
        Verdict verdict;
        std::string problem;
        auto session = PlaybackSession::open("session.vmr", defaultDataFolder, problem);
        if (!session) {
            verdict.said.push_back(problem);
            return verdict;
        }
        resetState();
        Platform& playback = session->start(nullptr, true, [&](const std::string& line) { verdict.said.push_back(line); });
        const std::string copy = session->dataPath();
        installPlatform(&playback);
        int status = exitStatusOf([&] {
            working_folder_in_play_ = fs::current_path();
            startUp(copy);
        });
        played_from_ = dataPath;
        installPlatform(&headless);
        verdict.status = session->finish(status);
        return verdict;
    }

    fs::path previous_;
    fs::path working_folder_in_play_;
    fs::path played_from_;  // the data folder the played game ran on
};

// The played game runs on the private copy, given to it as its data folder,
// while the working folder stays the player's: screenshots taken meanwhile
// land there, and nothing needs moving afterwards.
TEST_F(ReplaySessionTest, PlaysInAPrivateCopyAndLeavesThePlayersSettingsAlone) {
    const std::string optionsAtStart = contents("data/options.cfg");
    recordOptionsSession();
    const std::string optionsSaved = contents("data/options.cfg");
    ASSERT_NE(optionsSaved, optionsAtStart);

    const fs::path startedIn = fs::current_path();
    const Verdict verdict = playBack();
    EXPECT_EQ(verdict.status, 0);
    ASSERT_EQ(verdict.said.size(), 1u);
    EXPECT_TRUE(verdict.said[0].ends_with(" frames match")) << verdict.said[0];
    // The session started from the settings it was recorded with, saved in
    // the copy, and the copy is gone; the player's own files are untouched.
    EXPECT_EQ(working_folder_in_play_, startedIn);
    EXPECT_EQ(fs::current_path(), startedIn);
    EXPECT_TRUE(played_from_.is_absolute()) << played_from_;
    EXPECT_NE(fs::weakly_canonical(played_from_), fs::weakly_canonical("data"));
    EXPECT_FALSE(fs::exists(played_from_));
    EXPECT_EQ(contents("data/options.cfg"), optionsSaved);
}

// A recording made by another version still plays, with a note to say so.
TEST_F(ReplaySessionTest, TellsWhenTheRecordingCameFromAnotherVersion) {
    recordOptionsSession();
    std::string problem;
    auto session = PlaybackSession::open("session.vmr", defaultDataFolder, problem);
    ASSERT_NE(session, nullptr) << problem;
    EXPECT_EQ(session->versionNote("volmark test"), "");
    EXPECT_EQ(session->versionNote("volmark 9.1"), "recorded by volmark test, this is volmark 9.1");
}

// The recording carries the data folder whole: it plays the same session
// whatever pictures the player has, and with no data folder at all.
TEST_F(ReplaySessionTest, ARecordingCarriesItsDataAndPlaysWithoutThePlayers) {
    recordOptionsSession();
    std::ofstream("data/1.gfx", std::ios::binary | std::ios::app) << 'x';
    fs::remove("data/ROCK.PUT");
    Verdict verdict = playBack();
    EXPECT_EQ(verdict.status, 0);
    ASSERT_EQ(verdict.said.size(), 1u);
    EXPECT_TRUE(verdict.said[0].ends_with(" frames match")) << verdict.said[0];

    fs::remove_all("data");
    verdict = playBack();
    EXPECT_EQ(verdict.status, 0);
    EXPECT_FALSE(fs::exists("data"));
}

// A start that fails is played back failing the same way: in a folder
// without data/ the game stops with "Path not found", and so does its replay,
// naming the file as recorded. A read-only settings file refuses Done's
// save in the replay as it did when recorded.
TEST_F(ReplaySessionTest, AFailedStartAndARefusedSavePlayBackAsRecorded) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* console;
        const char* stderrLine;
    };
    const Case cases[] = {
        {"no data folder", [] { fs::remove_all("data"); }, "Path not found", "volmark: ./data/delay.cfg: no such folder\n"},
        {"no delay file", [] { fs::remove("data/delay.cfg"); }, "File not found", "volmark: ./data/delay.cfg: no such file\n"},
        {"a read-only options file",
         [] { fs::permissions("data/options.cfg", fs::perms::owner_write, fs::perm_options::remove); },
         "Path/File access error", "volmark: ./data/options.cfg: read-only\n"},
    };
    const fs::path kept = fs::current_path() / "kept";
    fs::copy("data", kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("data");
        fs::copy(kept, "data");
        fs::remove("session.vmr");
        c.change();
        headless = {};
        scriptOptionsSession();  // its first key also ends a stop at the start
        installPlatform(&headless);
        resetState();
        ::testing::internal::CaptureStderr();
        const int status = recordSession();
        const std::string recordedStderr = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_NE(std::find(headless.errorLines().begin(), headless.errorLines().end(), c.console),
                  headless.errorLines().end());
        EXPECT_NE(recordedStderr.find(c.stderrLine), std::string::npos) << recordedStderr;

        ::testing::internal::CaptureStderr();
        const Verdict verdict = playBack();
        const std::string playedStderr = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(verdict.status, 0);
        ASSERT_EQ(verdict.said.size(), 1u);
        EXPECT_TRUE(verdict.said[0].ends_with(" match")) << verdict.said[0];
        EXPECT_EQ(playedStderr, recordedStderr);
    }
    fs::permissions("data/options.cfg", fs::perms::owner_write, fs::perm_options::add);
}

// A format 1 recording holds only digests of the pictures: it plays on the
// player's own, and names the first that differs before anything runs.
TEST_F(ReplaySessionTest, AnOldRecordingNamesPicturesThatDifferBeforeAnythingRuns) {
    recordOptionsSession();
    ReadResult read = readReplay(contents("session.vmr"));
    ASSERT_EQ(read.outcome, ReadOutcome::complete);
    Header old = read.header;
    old.formatVersion = 1;
    std::erase_if(old.files, [](const DataFile& file) {
        return !file.name.ends_with(".gfx") && !file.name.ends_with(".pal") && !file.name.ends_with(".PUT") &&
               !file.name.ends_with(".cfg");
    });
    for (DataFile& file : old.files) {
        if (file.name == "options.cfg" || file.name == "delay.cfg") continue;
        file = DataFile{file.name, DataFile::Kind::digest, false, "", file.contents.size(), fnv1a(file.contents)};
        if (file.name.ends_with(".PUT")) old.tileFiles.push_back(file.name);
    }
    std::string bytes = std::string(signature) + encodeHeader(old);
    for (const Event& event : read.events) bytes += encodeEvent(event);
    std::ofstream("session.vmr", std::ios::binary | std::ios::trunc) << bytes;

    struct Case {
        const char* file;
        bool remove;
        const char* said;
    };
    const Case cases[] = {
        {"1.gfx", false, "data/1.gfx differs from the recording"},
        {"bright.pal", false, "data/bright.pal differs from the recording"},
        {"ROCK.PUT", true, "data/ROCK.PUT is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = fs::path("data") / c.file;
        const std::string original = contents(path);
        if (c.remove) {
            fs::remove(path);
        } else {
            std::ofstream(path, std::ios::binary | std::ios::app) << 'x';
        }
        const Verdict verdict = playBack();
        EXPECT_EQ(verdict.said, std::vector<std::string>{c.said});
        EXPECT_EQ(verdict.status, -1);  // refused before the game started
        std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
    }
    EXPECT_EQ(playBack().status, 0);
}

TEST_F(ReplaySessionTest, FilesThatCannotBePlayedGetOneLine) {
    recordOptionsSession();
    const std::string whole = contents("session.vmr");
    std::string damaged = whole;
    damaged[signature.size() + 5] ^= 1;
    Header newer;
    newer.formatVersion = formatVersion + 1;
    struct Case {
        std::string bytes;
        std::string said;
    };
    const Case cases[] = {
        {"P6\n320 200\n255\n", "session.vmr is not a replay file"},
        {damaged, "session.vmr is damaged: its header is damaged"},
        {std::string(signature) + encodeHeader(newer),
         "session.vmr was recorded by a newer version of the game (replay format 3; this one plays format 2)"},
    };
    for (const Case& c : cases) {
        std::ofstream("session.vmr", std::ios::binary | std::ios::trunc) << c.bytes;
        std::string problem;
        EXPECT_EQ(PlaybackSession::open("session.vmr", defaultDataFolder, problem), nullptr);
        EXPECT_EQ(problem, c.said);
    }
    std::string problem;
    EXPECT_EQ(PlaybackSession::open("no such file.vmr", defaultDataFolder, problem), nullptr);
    EXPECT_EQ(problem, "cannot read no such file.vmr");
}

}  // namespace
}  // namespace volmark::replay
