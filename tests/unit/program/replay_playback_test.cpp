// Recording a session on the scripted backend and playing it back: the
// played run gets the same keys, typed keys, clock readings and key waits at
// the same calls, the display shows the same frames at the recorded times,
// and every way a run can part from its recording is named.

#include "program/replay/playback_platform.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.hpp"
#include "program/replay/recording_platform.hpp"
#include "platform/set1.hpp"

namespace volmark::replay {
namespace {

// A small game over the platform interface. It shows a frame for every key
// byte, leaves its key loop on ESC, then takes a typed key, prints a line,
// waits for a key and reads the clock again; what it saw is kept here.
struct ToyRun {
    std::vector<uint8_t> keys;
    std::vector<double> clock;
    std::string typed;
    // Variations a changed program might have.
    bool extraClockReading = false;
    bool otherSecondFrame = false;
    int status = 0;
};
ToyRun toy;

void toySink(uint8_t byte) { toy.keys.push_back(byte); }

[[noreturn]] void toyGame() {
    Platform& p = platform();
    toy.clock.push_back(p.secondsSinceMidnight());
    p.setGraphicsMode();
    p.captureKeys(&toySink);
    std::array<uint8_t, pictureBytes> page{};
    std::size_t shown = 0;
    int frames = 0;
    while (toy.keys.empty() || toy.keys.back() != set1::escape) {
        p.pollEvents();
        for (; shown < toy.keys.size(); ++shown) {
            page[shown] = toy.keys[shown];
            if (++frames == 2 && toy.otherSecondFrame) page[1000] = 1;
            p.showPage(page);
        }
        p.waitMicroseconds(1000);
    }
    if (toy.extraClockReading) toy.clock.push_back(p.secondsSinceMidnight());
    p.releaseKeys();
    while (toy.typed.empty()) toy.typed = p.readTypedKey();
    p.setPaletteEntry(7, 63, 0, 0);
    p.showPage(page);
    p.printLine("good bye", ConsoleStream::out);
    p.waitForKeyPress(2.0);
    toy.clock.push_back(p.secondsSinceMidnight());
    throw ProgramExit{toy.status};
}

// The scripted machine the toy is recorded on: ESC and a typed key.
class Machine : public HeadlessPlatform {
public:
    Machine() {
        tapAt(5'000, set1::space, 2'000);
        tapAt(12'000, set1::escape);
        typeAt(80'000, "q");
    }
    double secondsSinceMidnight() override { return 1000.0 + static_cast<double>(now()) / 1e6; }
};

// A backend whose window is closed at its Nth event pump.
class ClosingMachine : public Machine {
public:
    explicit ClosingMachine(int pumps) : pumpsLeft_(pumps) {}
    void pollEvents() override {
        if (--pumpsLeft_ == 0) throw ProgramExit{0};
        Machine::pollEvents();
    }
    void waitMicroseconds(int64_t microseconds) override {
        if (--pumpsLeft_ == 0) throw ProgramExit{0};
        Machine::waitMicroseconds(microseconds);
    }

private:
    int pumpsLeft_;
};

class ReplayPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        toy = {};
        std::random_device entropy;
        path_ = std::filesystem::temp_directory_path() /
                ("volmark-replay-test-" + std::to_string(entropy()) + std::to_string(entropy()) + ".vmr");
    }
    void TearDown() override {
        installPlatform(nullptr);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    // Records the toy on the machine; returns the replay file's bytes.
    std::string record(HeadlessPlatform& machine) {
        Header header;
        header.seed = machine.secondsSinceMidnight();
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        {
            RecordingPlatform recorder(machine, file, path_.string(), header, [&] { return machine.now(); });
            installPlatform(&recorder);
            try {
                toyGame();
            } catch (const ProgramExit& exit) {
                recorder.finish(exit.status);
            }
            installPlatform(nullptr);
        }
        recorded_ = toy;
        toy = {};
        std::ifstream in(path_, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    struct Verdict {
        int status = -1;
        std::vector<std::string> said;
    };

    // Plays the bytes back on the toy (as changed by `change`), showing on
    // the display if there is one, at the recorded pace on its virtual clock.
    template <typename Change>
    Verdict play(const std::string& bytes, HeadlessPlatform* display, Change change) {
        toy = {};
        change(toy);
        ReadResult read = readReplay(bytes);
        EXPECT_TRUE(read.outcome == ReadOutcome::complete || read.outcome == ReadOutcome::cutShort) << read.problem;
        Verdict verdict;
        PlaybackPlatform::Options options;
        options.display = display;
        options.recordedPace = true;
        if (display != nullptr) options.time = [display] { return display->now(); };
        options.say = [&](const std::string& line) { verdict.said.push_back(line); };
        PlaybackPlatform playback(std::move(read), options);
        installPlatform(&playback);
        int status = -1;
        try {
            toyGame();
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        installPlatform(nullptr);
        verdict.status = playback.finish(status);
        return verdict;
    }
    Verdict play(const std::string& bytes, HeadlessPlatform* display = nullptr) {
        return play(bytes, display, [](ToyRun&) {});
    }

    static std::vector<uint64_t> hashes(const HeadlessPlatform& machine) {
        std::vector<uint64_t> result;
        for (const auto& frame : machine.frames()) result.push_back(frame.hash);
        return result;
    }

    std::filesystem::path path_;
    ToyRun recorded_;
};

TEST_F(ReplayPlaybackTest, ThePlayedRunSeesWhatTheRecordedOneSaw) {
    Machine machine;
    const std::string bytes = record(machine);
    ASSERT_EQ(recorded_.keys, (std::vector<uint8_t>{set1::space, set1::released(set1::space), set1::escape}));

    HeadlessPlatform display;
    const Verdict verdict = play(bytes, &display);
    EXPECT_EQ(verdict.status, 0);
    EXPECT_EQ(verdict.said, std::vector<std::string>{"3 frames match"});
    EXPECT_EQ(toy.keys, recorded_.keys);
    EXPECT_EQ(toy.clock, recorded_.clock);
    EXPECT_EQ(toy.typed, "q");
    // The display showed the same frames, each at its recorded time, and
    // got the palette change and the console line.
    EXPECT_EQ(hashes(display), hashes(machine));
        ASSERT_EQ(display.frames().size(), machine.frames().size());
    for (std::size_t i = 0; i < machine.frames().size(); ++i) {
        EXPECT_GE(display.frames()[i].at, machine.frames()[i].at);
        EXPECT_LT(display.frames()[i].at, machine.frames()[i].at + 1'000);
    }
    EXPECT_EQ(display.palette()[7], (Rgb6{63, 0, 0}));
    EXPECT_EQ(display.consoleLines(), std::vector<std::string>{"good bye"});
}

// The key sink carries its receiver, so recorders stack: each writes every
// key into its own file and the game still gets each byte once.
TEST_F(ReplayPlaybackTest, ARecordingOfARecordingKeepsEveryKeyInBoth) {
    Machine machine;
    const std::filesystem::path innerPath = path_.string() + ".inner";
    Header header;
    header.seed = machine.secondsSinceMidnight();
    std::FILE* innerFile = std::fopen(innerPath.c_str(), "wb");
    std::FILE* outerFile = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(innerFile, nullptr);
    ASSERT_NE(outerFile, nullptr);
    {
        RecordingPlatform inner(machine, innerFile, innerPath.string(), header, [&] { return machine.now(); });
        RecordingPlatform outer(inner, outerFile, path_.string(), header, [&] { return machine.now(); });
        installPlatform(&outer);
        try {
            toyGame();
        } catch (const ProgramExit& exit) {
            outer.finish(exit.status);
            inner.finish(exit.status);
        }
        installPlatform(nullptr);
    }
    EXPECT_EQ(toy.keys, (std::vector<uint8_t>{set1::space, set1::released(set1::space), set1::escape}));
    auto keysIn = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::vector<uint8_t> keys;
        for (const Event& event : readReplay(bytes.str()).events) {
            if (event.type == RecordType::key) keys.push_back(event.byte);
        }
        return keys;
    };
    EXPECT_EQ(keysIn(innerPath), toy.keys);
    EXPECT_EQ(keysIn(path_), toy.keys);
    std::error_code ignored;
    std::filesystem::remove(innerPath, ignored);
}

TEST_F(ReplayPlaybackTest, KeysPressedOnTheDisplayDoNotReachTheGame) {
    Machine machine;
    const std::string bytes = record(machine);
    HeadlessPlatform display;
    display.tapAt(1'000, set1::escape);
    display.typeAt(1'000, "x");
    const Verdict verdict = play(bytes, &display);
    EXPECT_EQ(verdict.status, 0);
    EXPECT_EQ(toy.keys, recorded_.keys);
    EXPECT_EQ(toy.typed, "q");
}

TEST_F(ReplayPlaybackTest, KeyWaitsNoteWhetherAKeyOrTheTimeEndedThem) {
    auto waitOf = [](const ReadResult& read) {
        for (const Event& event : read.events) {
            if (event.type == RecordType::keyWait) return event;
        }
        ADD_FAILURE() << "no key wait";
        return Event{};
    };
    Machine byTime;
    EXPECT_EQ(static_cast<WaitEnd>(waitOf(readReplay(record(byTime))).byte), WaitEnd::time);

    Machine byKey;
    byKey.tapAt(100'000, set1::enter);  // during the two-second wait
    const std::string bytes = record(byKey);
    const Event wait = waitOf(readReplay(bytes));
    EXPECT_EQ(static_cast<WaitEnd>(wait.byte), WaitEnd::key);
    EXPECT_EQ(wait.seconds, 2.0);
    // Played at the recorded pace, the wait ends when it did.
    HeadlessPlatform display;
    EXPECT_EQ(play(bytes, &display).status, 0);
    EXPECT_GE(display.now(), wait.time);
    EXPECT_LT(display.now(), wait.time + 1'000);
}

TEST_F(ReplayPlaybackTest, ADifferentFrameIsNamedWithItsNumberAndTime) {
    Machine machine;
    const std::string bytes = record(machine);
    const Verdict verdict = play(bytes, nullptr, [](ToyRun& run) { run.otherSecondFrame = true; });
    EXPECT_EQ(verdict.status, 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, "frame 2 at %.3f s differs", static_cast<double>(machine.frames()[1].at) / 1e6);
    EXPECT_EQ(verdict.said, std::vector<std::string>{expected});
}

TEST_F(ReplayPlaybackTest, ARunThatAsksSomethingElseDepartsFromTheRecording) {
    Machine machine;
    const std::string bytes = record(machine);
    const Verdict verdict = play(bytes, nullptr, [](ToyRun& run) { run.extraClockReading = true; });
    EXPECT_EQ(verdict.status, 1);
    ASSERT_EQ(verdict.said.size(), 1u);
    EXPECT_EQ(verdict.said[0].rfind("the run departs from the recording at call ", 0), 0u) << verdict.said[0];
    EXPECT_NE(verdict.said[0].find(", after frame 2"), std::string::npos) << verdict.said[0];
}

TEST_F(ReplayPlaybackTest, ARunThatEndsOtherwiseIsNamed) {
    Machine machine;
    const std::string bytes = record(machine);
    const Verdict verdict = play(bytes, nullptr, [](ToyRun& run) { run.status = 3; });
    EXPECT_EQ(verdict.status, 1);
    EXPECT_EQ(verdict.said, std::vector<std::string>{"the run ends with status 3 where the recording ended with 0, after frame 3"});
}

// A crash leaves the file without its closing record, perhaps in the middle
// of a record: playback goes as far as the whole records go.
TEST_F(ReplayPlaybackTest, ARecordingCutShortPlaysToItsLastWholeRecordAndSaysSo) {
    Machine machine;
    std::string bytes = record(machine);
    ReadResult whole = readReplay(bytes);
    // Cut in the middle of the last frame's record and drop all after it.
    std::size_t cut = bytes.size();
    for (auto event = whole.events.rbegin(); event != whole.events.rend(); ++event) {
        cut -= encodeEvent(*event).size();
        if (event->type == RecordType::frame) break;
    }
    bytes.resize(cut + 3);
    const Verdict verdict = play(bytes);
    EXPECT_EQ(verdict.status, 1);
    EXPECT_EQ(verdict.said, std::vector<std::string>{"the recording ends without its closing record after frame 2"});
}

TEST_F(ReplayPlaybackTest, AWindowClosedWhileRecordingEndsThePlaybackAtTheSameCall) {
    ClosingMachine machine(6);
    const std::string bytes = record(machine);
    const ReadResult read = readReplay(bytes);
    ASSERT_EQ(read.outcome, ReadOutcome::complete);
    EXPECT_EQ(static_cast<EndCause>(read.events.back().byte), EndCause::windowClosed);
    const Verdict verdict = play(bytes);
    EXPECT_EQ(verdict.status, 0);
    EXPECT_EQ(toy.keys, recorded_.keys);
    EXPECT_EQ(verdict.said.size(), 1u);
}

TEST_F(ReplayPlaybackTest, AViewerClosingTheWindowEndsPlaybackQuietly) {
    Machine machine;
    const std::string bytes = record(machine);
    ClosingMachine display(3);
    const Verdict verdict = play(bytes, &display);
    EXPECT_EQ(verdict.status, 0);
    EXPECT_TRUE(verdict.said.empty());
}

}  // namespace
}  // namespace volmark::replay
