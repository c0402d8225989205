// Which of SDL's video drivers the backend tries when none is asked for.

#include "platform/sdl/video_start.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace volmark {
namespace {

TEST(VideoDrivers, OnlyThoseThatShowSomethingAndWaylandOnlyWhereItCanBeReached) {
    // The lists in want keep this order, and none of them holds offscreen, dummy or evdev.
    const std::vector<std::string> sdlOrder = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::vector<std::string> want;
    };
    // A Wayland display name such as wayland-0 is looked up inside the runtime folder, so alone it
    // leads nowhere; an absolute path or an inherited socket needs no folder.
    const Case cases[] = {
        {"nothing set", {}, {"x11", "KMSDRM"}},
        {"a runtime folder", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"x11", "wayland", "KMSDRM"}},
        {"a display name but no runtime folder", {{"WAYLAND_DISPLAY", "wayland-0"}}, {"x11", "KMSDRM"}},
        {"a socket path", {{"WAYLAND_DISPLAY", "/tmp/w-0"}}, {"x11", "wayland", "KMSDRM"}},
        {"a socket handed over", {{"WAYLAND_SOCKET", "3"}}, {"x11", "wayland", "KMSDRM"}},
        {"empty values count as unset", {{"XDG_RUNTIME_DIR", ""}, {"WAYLAND_SOCKET", ""}}, {"x11", "KMSDRM"}},
    };
    for (const Case& c : cases) {
        // Answers like getenv, with null for a name that is not set. The last row's empty values
        // arrive as pointers to empty strings instead, and must count the same.
        auto environment = [&c](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(videoDriversToTry(sdlOrder, environment), c.want) << c.what;
    }
}

}  // namespace
}  // namespace volmark
