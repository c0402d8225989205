#pragma once
// Shared by the loader fuzz targets: a headless game whose data directory is
// a private temporary folder, and a way to run a loader on bytes from the
// fuzzer in which a fatal stop counts as a clean end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/headless/headless_platform.hpp"
#include "shell/state.hpp"

namespace volmark::fuzz {

inline HeadlessPlatform& game() {
    static HeadlessPlatform headless;
    static bool ready = [] {
        installPlatform(&headless);
        return true;
    }();
    (void)ready;
    return headless;
}

inline const std::string& fuzzDataPath() {
    static const std::string path = [] {
        auto dir = std::filesystem::temp_directory_path() /
                   ("volmark-fuzz-" + std::to_string(std::hash<std::string>{}(std::to_string(::getpid()))));
        std::filesystem::create_directories(dir);
        return dir.string() + "/";
    }();
    return path;
}

inline void writeFile(const std::string& name, const uint8_t* data, std::size_t size) {
    std::ofstream out(fuzzDataPath() + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs the loader with the fuzzer's bytes in the named data file. A fatal
// stop is the loader's answer to a bad file: its key wait is answered at once.
template <typename Loader>
void runLoader(const std::string& name, const uint8_t* data, std::size_t size, Loader loader) {
    HeadlessPlatform& headless = game();
    resetState();
    dataPath = fuzzDataPath();
    writeFile(name, data, size);
    headless.pressAt(headless.now() + 1, 57);
    headless.setTimeLimit(headless.now() + 60'000'000);
    try {
        loader();
    } catch (const ProgramExit&) {
    }
}

}  // namespace volmark::fuzz
