/*
 * Gives each test its own directory and platform, and resets the shared state at both ends so
 * nothing carries over.
 */
#include "support/game_fixture.hpp"

#include <random>

namespace volmark::testing {

void GameTest::SetUp() {
    installPlatform(&headless);
    resetState();
    std::random_device entropy;
    dir_ = std::filesystem::temp_directory_path() /
           ("volmark-test-" + std::to_string(entropy()) + std::to_string(entropy()));
    std::filesystem::create_directories(dataDir());
    dataPath = dataDir().string() + "/";
}

void GameTest::TearDown() {
    resetState();
    // The platform is a member of the fixture, so it is withdrawn before that object is destroyed.
    installPlatform(nullptr);
    std::error_code ignored;
    // Restores owner access first, so a test that restricted the directory does not block its
    // removal.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
}

void GameTest::writeDataFile(const std::string& name, std::string_view bytes) {
    std::ofstream file(dataDir() / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace volmark::testing
