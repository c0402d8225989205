#pragma once
// Key scripts for the scripted backend, as the replay fixtures' *.keys files
// hold them (tools/record_replay.cpp and the session tests read them):
//
//   clock SECONDS          the time of day at the start (the random seed)
//   AT press KEY           AT in virtual milliseconds from the start
//   AT release KEY
//   AT tap KEY [HOLD]      press, and release HOLD milliseconds later (50)
//   AT type TEXT           a typed key; \r, \0, \\ and \xNN as in C
//
// where KEY is space, enter, escape, up, down, or a set-1 make code. Lines
// starting with # are comments.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.hpp"

namespace volmark {

// The scripted backend with a time of day: the clock reads the start time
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

// One scripted key byte (a release is the code plus 128) or typed key at its
// virtual time.
struct ScriptedInput {
    int64_t at = 0;
    bool typed = false;
    uint8_t byte = 0;
    std::string text;
};

// The script's inputs in time order (those at one time in the order they
// were added), and its clock.
struct KeyScript {
    double clock = 43200.0;
    std::vector<ScriptedInput> inputs;

    void addPress(int64_t at, uint8_t code);
    void addRelease(int64_t at, uint8_t code);
    void addTap(int64_t at, uint8_t code, int64_t hold = 50'000);
    void addType(int64_t at, std::string text);
    // Every input `by` microseconds later.
    KeyScript shifted(int64_t by) const;
    // Gives the machine the script.
    void load(ScriptedMachine& machine) const;
};

// Reads a script. On a line it cannot take, gives nothing and says which
// line in `problem` ("line N: TEXT").
std::optional<KeyScript> readKeyScript(std::istream& in, std::string& problem);

}  // namespace volmark
