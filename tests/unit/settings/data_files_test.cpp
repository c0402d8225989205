/*
 * Checks how files in the data directory are opened, measured and replaced, using real files.
 * Failures are expected as stops with a given message, which expectStop looks for. To provoke
 * short, failing or stalled writes, tests install a plain function with setLowLevelWrite, and the
 * two counters it uses must be set before each run. The tests of replaceFile hold it to one rule:
 * afterwards the file has either all of the new contents or all of the old, and no other file is
 * left in the directory.
 */
#include "settings/data_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <unistd.h>

#include "settings_test_support.hpp"
#include "shell/fatal.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

class DataFilesTest : public testing::SettingsTest {
protected:
    void TearDown() override {
        // The hook is global and would otherwise stay in place for the tests that follow.
        setLowLevelWrite(nullptr);
        SettingsTest::TearDown();
    }
    std::string inData(const std::string& name) const { return (dataDir() / name).string(); }
};

TEST_F(DataFilesTest, OpensPlainFilesAndGivesTheirLength) {
    // The length is given because the data contains a zero byte, at which a plain literal would
    // end after two bytes.
    writeDataFile("normal.pal", std::string("\x01\x02\x00\x03", 4));
    std::ifstream file = openForReading(inData("normal.pal"));
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, std::string("\x01\x02\x00\x03", 4));
    EXPECT_EQ(fileLength(inData("normal.pal")), 4u);
    writeDataFile("empty.gfx", "");
    EXPECT_EQ(fileLength(inData("empty.gfx")), 0u);
}

TEST_F(DataFilesTest, OpeningFailuresStopWithTheirMessage) {
    fs::create_directory(dataDir() / "folder.gfx");
    writeDataFile("plain", "x");
    // A missing name in an existing directory is "file not found", a directory part that is
    // missing or is a file is "path not found", and a directory in place of the file is an access
    // error.
    const std::pair<std::string, std::string_view> cases[] = {
        {inData("missing.pal"), message::fileNotFound},
        {inData("nodir/normal.pal"), message::pathNotFound},
        {inData("plain/normal.pal"), message::pathNotFound},  // a file where a directory should be
        {inData("folder.gfx"), message::accessError},
        {dataPath, message::accessError},  // an empty tile file name: the data directory itself
        {(dataDir() / "nodir").string() + "/", message::pathNotFound},
    };
    for (const auto& [path, text] : cases) {
        const std::string& name = path;  // clang 14 cannot capture a structured binding
        expectStop([&] { openForReading(name); }, text);
        expectStop([&] { fileLength(name); }, text);
    }
}

// Injected writes. Plain functions, since the hook is a function pointer.
int writesSeen = 0;
int failingWrite = 0;  // 1-based number of the write that fails; 0 never

std::ptrdiff_t countedWrite(int descriptor, const void* bytes, std::size_t count) {
    // Counting comes first, so the numbers start at 1 and a failingWrite of 0 never matches.
    if (++writesSeen == failingWrite) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(descriptor, bytes, count > 3 ? 3 : count);  // short writes
}

std::ptrdiff_t stalledWrite(int, const void*, std::size_t) { return 0; }

TEST_F(DataFilesTest, ReplacesTheContentsAndKeepsThePermissions) {
    // Longer than the new text, so any remainder of the old contents would show.
    writeDataFile("options.cfg", "a much longer old line\r\n");
    // Read for others but not for the group is an unusual mix, which a newly created file would
    // hardly have by chance.
    fs::permissions(dataDir() / "options.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    replaceFile(inData("options.cfg"), "new\r\n");
    EXPECT_EQ(readDataFile("options.cfg"), "new\r\n");
    EXPECT_EQ(fs::status(dataDir() / "options.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg"}));
}

TEST_F(DataFilesTest, ShortWritesAreCarriedOn) {
    writeDataFile("delay.cfg", "old");
    writesSeen = 0;
    failingWrite = 0;
    setLowLevelWrite(countedWrite);
    replaceFile(inData("delay.cfg"), " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n");
    EXPECT_EQ(readDataFile("delay.cfg"), " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n");
    EXPECT_EQ(writesSeen, 11);  // 33 bytes, three at a time
}

TEST_F(DataFilesTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string old = " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n";
    writeDataFile("options.cfg", old);
    // The new text has 31 bytes, so at three a time the eleventh write carries the last byte. The
    // failures thus fall at the start, midway and at the very end.
    for (int failing : {1, 2, 11}) {
        writesSeen = 0;
        failingWrite = failing;
        setLowLevelWrite(countedWrite);
        expectStop([&] { replaceFile(inData("options.cfg"), "-1 ,-2 ,-3 ,OTHER.PUT,-4 ,-5 \r\n"); },
                   message::diskFull);
        EXPECT_EQ(readDataFile("options.cfg"), old) << failing;
        EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg"})) << failing;
    }
    // A write that makes no progress is a failure, not an endless loop.
    setLowLevelWrite(stalledWrite);
    expectStop([&] { replaceFile(inData("options.cfg"), "x"); }, message::diskFull);
    EXPECT_EQ(readDataFile("options.cfg"), old);
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg"}));
}

TEST_F(DataFilesTest, RefusesWhatCannotBeReplaced) {
    fs::create_directory(dataDir() / "folder.cfg");
    writeDataFile("locked.cfg", "keep");
    fs::permissions(dataDir() / "locked.cfg", fs::perms::owner_read);
    // Unlike opening for reading, replacing reports a missing directory as "file not found" too.
    const std::pair<std::string, std::string_view> cases[] = {
        {inData("missing.cfg"), message::fileNotFound},
        {inData("nodir/delay.cfg"), message::fileNotFound},
        {inData("folder.cfg"), message::accessError},
        {inData("locked.cfg"), message::accessError},
    };
    for (const auto& [path, text] : cases) {
        const std::string& name = path;
        expectStop([&] { replaceFile(name, "new"); }, text);
    }
    EXPECT_EQ(readDataFile("locked.cfg"), "keep");
    // The refused names must not have been created either.
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"folder.cfg", "locked.cfg"}));
}

TEST_F(DataFilesTest, ALinkedFileIsReplacedThroughTheLink) {
    writeDataFile("real.cfg", "old");
    // The target is relative and is resolved from the link's own directory.
    fs::create_symlink("real.cfg", dataDir() / "options.cfg");
    replaceFile(inData("options.cfg"), "new");
    // symlink_status looks at the link itself, where status would follow it. Renaming a new file
    // over the link's name would have turned it into a plain file and left real.cfg old.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dataDir() / "options.cfg")));
    EXPECT_EQ(readDataFile("real.cfg"), "new");
}

}  // namespace
}  // namespace volmark
