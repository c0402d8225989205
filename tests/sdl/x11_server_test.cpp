// The one X error the backend passes over at its end: a wake-up message that
// found the game's window already gone. Every other error still reaches the
// handler SDL installed (which ends the program), so nothing real is hidden.

#include <gtest/gtest.h>

#include "platform/sdl/x11_server.hpp"

namespace {

// The X protocol's numbers: the error and the request it came from.
constexpr int badWindow = 3, badMatch = 8, badDrawable = 9;
constexpr int sendEvent = 25, changeProperty = 18, destroyWindow = 4;

struct ErrorCase {
    const char* name;
    int error;
    int request;
    bool passedOver;
};

class LateWakeUpTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(LateWakeUpTest, OnlyAMessageToAWindowThatIsGoneIsPassedOver) {
    EXPECT_EQ(volmark::isLateWakeUp(GetParam().error, GetParam().request), GetParam().passedOver);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LateWakeUpTest,
    testing::Values(ErrorCase{"MessageToAGoneWindow", badWindow, sendEvent, true},
                    ErrorCase{"PropertyOfAGoneWindow", badWindow, changeProperty, false},
                    ErrorCase{"DestroyingAGoneWindow", badWindow, destroyWindow, false},
                    ErrorCase{"MessageThatDoesNotFit", badMatch, sendEvent, false},
                    ErrorCase{"MessageToAGoneDrawable", badDrawable, sendEvent, false}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
