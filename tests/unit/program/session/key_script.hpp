#pragma once
// Key scripts for scripted machines, in the form of the replay fixtures'
// *.keys files (tools/record_replay.cpp says it all): "clock SECONDS", then
// "AT press|release|tap KEY [HOLD]" and "AT type TEXT", AT and HOLD in
// milliseconds, KEY a name (space, enter, escape, up, down) or a code.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.hpp"

namespace volmark::testing {

// The headless backend with a time of day: the clock reads the start time
// plus the virtual time gone by.
class ScriptedMachine : public HeadlessPlatform {
public:
    double startSeconds = 43200.0;
    // Its window is closed at this time: the next event pump ends the
    // program, as a backend's does.
    int64_t closeWindowAt = -1;

    double secondsSinceMidnight() override { return startSeconds + static_cast<double>(now()) / 1e6; }
    void pollEvents() override {
        closedYet();
        HeadlessPlatform::pollEvents();
    }
    void waitMicroseconds(int64_t microseconds) override {
        closedYet();
        HeadlessPlatform::waitMicroseconds(microseconds);
    }
    std::string readTypedKey() override {
        closedYet();
        return HeadlessPlatform::readTypedKey();
    }

private:
    void closedYet() {
        if (closeWindowAt >= 0 && now() >= closeWindowAt) throw ProgramExit{0};
    }
};

// One scripted key byte or typed key at its virtual time.
struct ScriptedInput {
    int64_t at = 0;
    bool typed = false;
    uint8_t byte = 0;
    std::string text;
};

// The script's inputs in time order, and its clock.
struct KeyScript {
    double clock = 43200.0;
    std::vector<ScriptedInput> inputs;
    void addTap(int64_t at, uint8_t code, int64_t hold = 50'000);
    void addType(int64_t at, std::string text);
    // Every input `by` microseconds later.
    KeyScript shifted(int64_t by) const;
    // Gives the machine the script.
    void load(ScriptedMachine& machine) const;
};

// Reads a *.keys file; fails the test (and gives an empty script) on a bad line.
KeyScript readKeyScript(const std::filesystem::path& path);

}  // namespace volmark::testing
