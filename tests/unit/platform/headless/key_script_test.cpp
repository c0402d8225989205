/*
 * Feeds small scripts to readKeyScript through a string stream and checks both outcomes. A good
 * script must give its clock and a list of inputs sorted by time, with each tap split into a press
 * and a release. A script with a bad line must give no result, and the problem must quote that
 * line with its number.
 */
#include "platform/headless/key_script.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/set1.hpp"

namespace volmark {
namespace {

std::optional<KeyScript> read(const std::string& text, std::string& problem) {
    std::istringstream in(text);
    return readKeyScript(in, problem);
}

TEST(KeyScript, ReadsEveryActionIntoTimeOrder) {
    std::string problem;
    // Script times are milliseconds, the inputs' are microseconds. The tap of 20 ms at 100 gives
    // 100'000 and 120'000; the tap without a length is held 50 ms, from 100'250 to 150'250.
    const std::optional<KeyScript> script = read(
        "# a comment\n"
        "clock 3600.5\r\n"
        "100 tap space 20\n"
        "50 type a\\x41\\r\n"
        "100 press 28\n"
        "200 release escape\n"
        "\n"
        "100.25 tap up\n",
        problem);
    ASSERT_TRUE(script) << problem;
    EXPECT_DOUBLE_EQ(script->clock, 3600.5);
    struct Expected {
        int64_t at;
        bool typed;
        uint8_t byte;
        std::string text;
    };
    // Those of one time keep the order they were written in.
    const std::vector<Expected> expected{
        {50'000, true, 0, "aA\r"},
        {100'000, false, set1::space, ""},
        {100'000, false, 28, ""},
        {100'250, false, set1::up, ""},
        {120'000, false, set1::released(set1::space), ""},
        {150'250, false, set1::released(set1::up), ""},
        {200'000, false, set1::released(set1::escape), ""},
    };
    ASSERT_EQ(script->inputs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ScriptedInput& input = script->inputs[i];
        EXPECT_EQ(input.at, expected[i].at) << i;
        EXPECT_EQ(input.typed, expected[i].typed) << i;
        EXPECT_EQ(input.byte, expected[i].byte) << i;
        EXPECT_EQ(input.text, expected[i].text) << i;
    }
}

TEST(KeyScript, NamesTheFirstLineItCannotTake) {
    // 128 is the first number past the seven-bit key codes, and \x4 lacks its second hex digit.
    const std::vector<std::string> badLines{
        "clock noon",      "clock 100x",    "clock 10 11",    "clock",           "100",
        "100 tap",         "abc tap space", "100x tap space", "100 press up x",  "100 tap up 5 6",
        "100 type a b",
        "-5 tap space",    "100 hold space", "100 tap 128",   "100 tap 1000",    "100 tap spacebar",
        "100 tap space x", "100 type \\q",   "100 type \\x4",  "100 type \\xZZ",  "100 type \\",
    };
    for (const std::string& bad : badLines) {
        std::string problem;
        // The bad line stands third between good ones, so a good line after it must not hide the
        // problem.
        EXPECT_FALSE(read("clock 10\n0 tap space\n" + bad + "\n9 tap up\n", problem)) << bad;
        EXPECT_EQ(problem, "line 3: " + bad);
    }
}

}  // namespace
}  // namespace volmark
