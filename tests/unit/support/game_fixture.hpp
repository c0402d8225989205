#pragma once
// A fresh game for each test: the shared state reset, a headless platform
// installed, and an empty temporary data directory as dataPath.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/headless/headless_platform.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark::testing {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the data directory.
    void writeDataFile(const std::string& name, std::string_view bytes);
    std::filesystem::path dataDir() const { return dir_ / "data"; }
    // Runs the action, which must end the program; returns the exit status.
    template <typename Action>
    int exitStatusOf(Action action) {
        try {
            action();
        } catch (const ProgramExit& exit) {
            return exit.status;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    HeadlessPlatform headless;

private:
    std::filesystem::path dir_;
};

}  // namespace volmark::testing
