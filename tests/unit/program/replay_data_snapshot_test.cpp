// The data folder as a recording carries it and as playback makes it again:
// every entry the game could meet comes back as it was (a read-only file
// still refuses a save, a folder under a tile's name is still no tile), and
// a folder too large to carry keeps its game files whole and its largest
// stray files by digest only.

#include "program/replay/data_snapshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/directory_search.hpp"
#include "platform/file_services.hpp"
#include "program/replay/replay_digest.hpp"

namespace volmark::replay {
namespace {

namespace fs = std::filesystem;

class DataSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device entropy;
        root_ = fs::temp_directory_path() / ("volmark-snapshot-test-" + std::to_string(entropy()) + std::to_string(entropy()));
        fs::create_directories(root_ / "data");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "data" / name, std::ios::binary) << bytes;
    }
    std::string data() const { return (root_ / "data").string() + "/"; }

    fs::path root_;
};

TEST_F(DataSnapshotTest, EveryEntryComesBackAsItWas) {
    write("options.cfg", " 1 , 150 , 133 , GRASS.PUT , 40 , 159 \r\n");
    write("GRASS.PUT", "tile");
    write(" spaced.put", "never offered");  // a name the game cannot open: left out
    fs::create_directory(root_ / "data" / "old.put");
    fs::permissions(root_ / "data" / "options.cfg", fs::perms::owner_write, fs::perm_options::remove);
    Header header;
    describeDataDirectory(data(), header);
    ASSERT_EQ(header.files.size(), 3u);
    EXPECT_EQ(header.files[0].name, "GRASS.PUT");
    EXPECT_EQ(header.files[1].name, "old.put");
    EXPECT_EQ(header.files[1].kind, DataFile::Kind::notAFile);
    EXPECT_EQ(header.files[2].name, "options.cfg");
    EXPECT_TRUE(header.files[2].readOnly);

    std::string problem;
    std::optional<PrivateDataCopy> copy = PrivateDataCopy::make(header, "/nowhere/", problem);
    ASSERT_TRUE(copy) << problem;
    EXPECT_EQ(replaceFile(copy->dataPath() + "options.cfg", "x"), FileError::accessDenied);
    EXPECT_TRUE(fs::is_directory(copy->dataPath() + "old.put"));
    EXPECT_EQ(findFirstFile(copy->dataPath() + "*.put", fileAttribute::archive), "GRASS.PUT");
    EXPECT_EQ(findNextFile(), "");
    closeDirectorySearch();
    fs::permissions(root_ / "data" / "options.cfg", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(DataSnapshotTest, AMissingFolderIsMissingInTheCopy) {
    Header header;
    describeDataDirectory((root_ / "elsewhere").string() + "/", header);
    EXPECT_FALSE(header.dataFolderFound);
    std::string problem;
    std::optional<PrivateDataCopy> copy = PrivateDataCopy::make(header, "/nowhere/", problem);
    ASSERT_TRUE(copy) << problem;
    EXPECT_FALSE(fs::exists(copy->dataPath()));
    InputFile file;
    EXPECT_EQ(file.open(copy->dataPath() + "delay.cfg"), FileError::pathNotFound);
}

TEST_F(DataSnapshotTest, ADataFolderTooLargeKeepsItsLargestFilesByDigest) {
    write("delay.cfg", " 10000 \r\n");
    const std::string stray(largestCarriedData - 3, 's');
    write("stray.bin", stray);
    write("1.gfx", std::string(100, 'g'));
    Header header;
    describeDataDirectory(data(), header);
    ASSERT_EQ(header.files.size(), 3u);
    EXPECT_EQ(header.files[0].kind, DataFile::Kind::contents);  // 1.gfx
    EXPECT_EQ(header.files[1].kind, DataFile::Kind::contents);  // delay.cfg
    EXPECT_EQ(header.files[2].kind, DataFile::Kind::digest);    // stray.bin
    EXPECT_EQ(header.files[2].size, stray.size());
    EXPECT_EQ(header.files[2].digest, fnv1a(stray));
    EXPECT_EQ(readReplay(std::string(signature) + encodeHeader(header)).outcome, ReadOutcome::cutShort);
    // Playing it needs the same stray file.
    std::string problem;
    EXPECT_FALSE(PrivateDataCopy::make(header, (root_ / "other").string() + "/", problem));
    EXPECT_EQ(problem, "data/stray.bin is missing");
    EXPECT_TRUE(PrivateDataCopy::make(header, data(), problem)) << problem;
}

}  // namespace
}  // namespace volmark::replay
