#pragma once
// Shared by the fuzz targets: a headless game whose data directory is a
// private temporary folder, and a way to run game code on bytes from the
// fuzzer in which a fatal stop counts as a clean end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/headless/headless_platform.hpp"
#include "shell/shared/state.hpp"

namespace volmark::fuzz {

// The headless backend made fit for millions of runs: a shown page is only
// counted (the frame log of the tests would grow with every run and hashing
// every page would slow each flight step), and a key wait is answered at
// once, so the fatal-error stop ends straight away whenever it comes.
class FuzzPlatform : public HeadlessPlatform {
public:
    void showPage(PictureView) override { ++pagesShown_; }
    void waitForKeyPress(double) override {}

    long pagesShown() const { return pagesShown_; }

private:
    long pagesShown_ = 0;
};

// The data directory of this process, removed again when the fuzzer exits.
class DataDirectory {
public:
    DataDirectory()
        : path_(std::filesystem::temp_directory_path() / ("volmark-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~DataDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;

    // With the trailing separator, as dataPath wants it.
    std::string path() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

inline const std::string& fuzzDataPath() {
    static const DataDirectory directory;
    static const std::string path = directory.path();
    return path;
}

inline void writeFile(const std::string& name, const uint8_t* data, std::size_t size) {
    std::ofstream out(fuzzDataPath() + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void removeFile(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(fuzzDataPath() + name, ignored);
}

// Runs game code on a fresh headless game with the data directory set. A
// fatal stop is the game's answer to a bad file and ends the run cleanly; a
// run that outlives its virtual time limit is stuck, which is a fault.
template <typename Body>
void runGame(int64_t timeLimitMicroseconds, Body body) {
    FuzzPlatform headless;
    installPlatform(&headless);
    resetState();
    dataPath = fuzzDataPath();
    headless.setTimeLimit(timeLimitMicroseconds);
    try {
        body(headless);
    } catch (const ProgramExit&) {
    } catch (const HeadlessTimeout& stuck) {
        std::fprintf(stderr, "==volmark fuzz== the game did not end: %s\n", stuck.what());
        std::abort();
    }
}

// Runs the loader with the fuzzer's bytes in the named data file.
template <typename Loader>
void runLoader(const std::string& name, const uint8_t* data, std::size_t size, Loader loader) {
    runGame(60'000'000, [&](FuzzPlatform&) {
        writeFile(name, data, size);
        loader();
    });
}

}  // namespace volmark::fuzz
