/*
 * Gives each test a current folder of its own and runs whole games in it, turning a key script
 * into a log and a log into a verdict. The helpers write their files to the current folder and
 * read the game's data from ./data/, so they rely on SetUp having entered the temporary folder.
 * The check of a finished session compares the devices with the room first, then plays the room's
 * log back.
 */
#include "program/session/session_fixture.hpp"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "assets/shipped_data.hpp"
#include "program/replay/playback_platform.hpp"
#include "program/replay/record_reader.hpp"
#include "program/replay/recording_platform.hpp"
#include "program/replay/replay_session.hpp"
#include "program/run_game.hpp"
#include "shell/shared/state.hpp"

namespace volmark::testing {

namespace fs = std::filesystem;

void SessionTest::SetUp() {
    std::random_device entropy;
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("volmark-session-test-" + std::to_string(entropy()) + std::to_string(entropy()));
    fs::create_directories(folder_ / "data");
    for (const auto& file : fs::directory_iterator(shippedDataDir())) {
        if (file.is_regular_file()) fs::copy_file(file.path(), folder_ / "data" / file.path().filename());
    }
    previous_ = fs::current_path();
    fs::current_path(folder_);
}

void SessionTest::TearDown() {
    // The folder is left before it is removed, since some systems refuse to delete a current
    // folder.
    fs::current_path(previous_);
    installPlatform(nullptr);
    resetState();
    std::error_code ignored;
    // With an error code given, a failed removal is passed over instead of throwing out of the
    // teardown.
    fs::remove_all(folder_, ignored);
}

std::string SessionTest::verdictOf(const std::string& log) {
    const std::string path = (fs::current_path() / "verdict.vmr").string();
    // The unnamed stream is closed at the end of this statement, so the whole log is in the file
    // before it is opened for playback.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << log;
    std::string problem;
    auto session = replay::PlaybackSession::open(path, "./data/", problem);
    if (!session) return problem;
    std::string said;
    Platform& game = session->start(nullptr, true, [&](const std::string& line) { said += line; });
    session->finish(runGame(game, session->dataPath()));
    fs::remove(path);
    return said;
}

std::string SessionTest::record(const KeyScript& script) {
    ScriptedMachine machine;
    script.load(machine);
    // Thirty minutes of virtual time, so a script that never brings the game to an end cannot run
    // for ever.
    machine.setTimeLimit(1'800'000'000);
    const std::string path = (fs::current_path() / "recorded.vmr").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    {
        // The recorder lives only in this block, so it is gone before the file is read back below.
        auto recorder = replay::startRecording(file, path, machine, sessionVersion, "./data/",
                                               [&] { return machine.now(); });
        recorder->finish(runGame(*recorder, "./data/"));
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    fs::remove(path);
    return bytes.str();
}

std::string SessionTest::withoutMarks(const std::string& log) {
    replay::RecordReader reader;
    reader.feed(log);
    std::string kept;
    uint64_t from = 0;
    for (replay::RecordReader::Step step; (step = reader.next()) != replay::RecordReader::Step::more;) {
        if (step == replay::RecordReader::Step::refused) break;
        const bool mark = step == replay::RecordReader::Step::event && reader.event().type == replay::RecordType::mark;
        // `from` is where the previous record ended. With records ending at 40, 52 and 60 and the
        // second a mark, bytes 0 to 40 and 52 to 60 are kept.
        if (!mark) kept += log.substr(from, reader.offset() - from);
        from = reader.offset();
    }
    // Bytes after the last whole record, or from a refused one on, are kept unchanged.
    return kept + log.substr(from);
}

void SessionTest::expectOneSession(SessionHarness& session) {
    const std::string& log = session.room().log().bytes();
    ASSERT_TRUE(session.room().log().ended()) << "the session's log has no end";
    std::vector<SessionHarness::Device*> devices = session.present();
    ASSERT_FALSE(devices.empty());
    // The log has ended, as asserted above, so its last event is the one that holds the exit
    // status.
    const int status = session.room().log().events().back().status;
    for (SessionHarness::Device* device : devices) {
        SCOPED_TRACE("device " + std::to_string(device->id));
        EXPECT_EQ(device->platform->log().bytes(), log);
        EXPECT_EQ(device->status, std::optional<int>(status));
        EXPECT_EQ(device->platform->lastFrameDigest(), devices.front()->platform->lastFrameDigest());
        // Without a frame shown, equal digests would prove nothing.
        EXPECT_GT(device->platform->frames(), 0u);
    }
    const std::string verdict = verdictOf(log);
    EXPECT_TRUE(verdict.ends_with(" frames match")) << verdict;
}

}  // namespace volmark::testing
