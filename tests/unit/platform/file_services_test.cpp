/*
 * Runs the file services against real files in the fixture's data directory. The functions ending
 * in OrStop are checked through expectStop for the message they stop with, the others for the
 * FileError they return and for the failure they record. Two hooks, shared by the whole process,
 * steer the services: setLowLevelWrite puts a test function in place of the system's write, so
 * short, failing and stalled writes can be had on demand, and setBeforeRead installs a step that
 * runs before a file is read.
 */
#include "platform/file_services.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "settings/settings_test_support.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/file_failure.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

class FileServicesTest : public testing::SettingsTest {
protected:
    std::string inData(const std::string& name) const { return (dataDir() / name).string(); }
};

TEST_F(FileServicesTest, OpensPlainFilesAndGivesTheirLength) {
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // before it.
    writeDataFile("normal.pal", std::string("\x01\x02\x00\x03", 4));
    InputFile file;
    openOrStop(file, inData("normal.pal"));
    // InputFile is itself a stream buffer, so the stream only borrows it and the file has to
    // outlive the stream.
    std::istream in(&file);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, std::string("\x01\x02\x00\x03", 4));
    EXPECT_EQ(fileLengthOrStop(inData("normal.pal")), 4u);
    writeDataFile("empty.gfx", "");
    EXPECT_EQ(fileLengthOrStop(inData("empty.gfx")), 0u);
}

TEST_F(FileServicesTest, OpeningFailuresStopWithTheirMessage) {
    fs::create_directory(dataDir() / "folder.gfx");
    writeDataFile("plain", "x");
    // If only the last part of the path is missing, the file is not found; if a directory before
    // it is missing or is a plain file, the path is not found. Directories themselves give an
    // access error.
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
        expectStop([&] { InputFile file; openOrStop(file, name); }, text);
        expectStop([&] { fileLengthOrStop(name); }, text);
    }
}

// Injected writes. Plain functions, since the hook is a function pointer.
int writesSeen = 0;
int failingWrite = 0;  // 1-based number of the write that fails; 0 never

std::ptrdiff_t countedWrite(int descriptor, const void* bytes, std::size_t count) {
    // The count goes up before the comparison, so failingWrite = 1 fails the very first call. It
    // fails as a full disk does, with -1 and ENOSPC in errno.
    if (++writesSeen == failingWrite) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(descriptor, bytes, count > 3 ? 3 : count);  // short writes
}

std::ptrdiff_t stalledWrite(int, const void*, std::size_t) { return 0; }

TEST_F(FileServicesTest, ReplacesTheContentsAndKeepsThePermissions) {
    writeDataFile("options.cfg", "a much longer old line\r\n");
    // Owner read and write plus read for others, but not for the group, is an unlikely default, so
    // a replacement that took default permissions would be noticed.
    fs::permissions(dataDir() / "options.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // The new contents are shorter than the old, so a tail left over from the old line would show.
    replaceFileOrStop(inData("options.cfg"), "new\r\n");
    EXPECT_EQ(readDataFile("options.cfg"), "new\r\n");
    EXPECT_EQ(fs::status(dataDir() / "options.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // The file must be the only name left, which rules out a temporary file staying behind.
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg"}));
}

TEST_F(FileServicesTest, ShortWritesAreCarriedOn) {
    writeDataFile("delay.cfg", "old");
    // Both counters are globals that keep their values from one test to the next, so they are set
    // before each use.
    writesSeen = 0;
    failingWrite = 0;
    setLowLevelWrite(countedWrite);
    replaceFileOrStop(inData("delay.cfg"), " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n");
    EXPECT_EQ(readDataFile("delay.cfg"), " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n");
    EXPECT_EQ(writesSeen, 11);  // 33 bytes, three at a time
}

TEST_F(FileServicesTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string old = " 1 , 22 , 0 ,GRASS.PUT, 15 , 4 \r\n";
    writeDataFile("options.cfg", old);
    // The new text is 31 bytes, which at three a call takes eleven writes. So the failure comes at
    // the first write, after three bytes have gone out, and at the last write, which carries a
    // single byte.
    for (int failing : {1, 2, 11}) {
        writesSeen = 0;
        failingWrite = failing;
        setLowLevelWrite(countedWrite);
        expectStop([&] { replaceFileOrStop(inData("options.cfg"), "-1 ,-2 ,-3 ,OTHER.PUT,-4 ,-5 \r\n"); },
                   message::diskFull);
        EXPECT_EQ(readDataFile("options.cfg"), old) << failing;
        EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg"})) << failing;
    }
    // A write that makes no progress is a failure, not an endless loop.
    setLowLevelWrite(stalledWrite);
    expectStop([&] { replaceFileOrStop(inData("options.cfg"), "x"); }, message::diskFull);
    EXPECT_EQ(readDataFile("options.cfg"), old);
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"options.cfg"}));
}

// The directory of locked.cfg can still be written, so renaming a new file over it would succeed.
// The refusal has to come from the permissions of the file itself.
TEST_F(FileServicesTest, RefusesWhatCannotBeReplaced) {
    fs::create_directory(dataDir() / "folder.cfg");
    writeDataFile("locked.cfg", "keep");
    fs::permissions(dataDir() / "locked.cfg", fs::perms::owner_read);
    // Unlike opening, replacing reports a missing directory as a file that is not found.
    const std::pair<std::string, std::string_view> cases[] = {
        {inData("missing.cfg"), message::fileNotFound},
        {inData("nodir/delay.cfg"), message::fileNotFound},
        {inData("folder.cfg"), message::accessError},
        {inData("locked.cfg"), message::accessError},
    };
    for (const auto& [path, text] : cases) {
        const std::string& name = path;
        expectStop([&] { replaceFileOrStop(name, "new"); }, text);
    }
    EXPECT_EQ(readDataFile("locked.cfg"), "keep");
    EXPECT_EQ(dataDirNames(), (std::set<std::string>{"folder.cfg", "locked.cfg"}));
}

TEST_F(FileServicesTest, ALinkedFileIsReplacedThroughTheLink) {
    writeDataFile("real.cfg", "old");
    // The link's target is relative and is resolved from the directory that holds the link.
    // Renaming a new file onto options.cfg would turn the link into a plain file and leave
    // real.cfg old.
    fs::create_symlink("real.cfg", dataDir() / "options.cfg");
    replaceFileOrStop(inData("options.cfg"), "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dataDir() / "options.cfg")));
    EXPECT_EQ(readDataFile("real.cfg"), "new");
}

}  // namespace
}  // namespace volmark

namespace volmark {
namespace {

class FileKindsTest : public testing::SettingsTest {
protected:
    std::string inData(const std::string& name) const { return (dataDir() / name).string(); }
};

TEST_F(FileKindsTest, AFileReadsInPartsAfterStreamReads) {
    writeDataFile("parts.gfx", "abcdefgh");
    InputFile file;
    ASSERT_EQ(file.open(inData("parts.gfx")), FileError::none);
    std::istream in(&file);
    EXPECT_EQ(in.get(), 'a');  // takes the whole file into the stream's buffer
    char block[4] = {};
    // Block reads go on after the one character the stream took, although buffering has already
    // moved the file's own position to the end. So "bcd" comes next, then "efgh", and then 0 for
    // the end of the file.
    EXPECT_EQ(file.read(block, 3), 3u);
    EXPECT_EQ(std::string(block, 3), "bcd");
    EXPECT_EQ(file.read(block, 4), 4u);
    EXPECT_EQ(std::string(block, 4), "efgh");
    EXPECT_EQ(file.read(block, 4), 0u);
}

TEST_F(FileKindsTest, NewFilesAndDeletesReportTheirKind) {
    EXPECT_EQ(writeNewFile(inData("new.cfg"), "bytes"), FileError::none);
    EXPECT_EQ(readDataFile("new.cfg"), "bytes");
    EXPECT_EQ(writeNewFile(inData("new.cfg"), "other"), FileError::accessDenied);  // never overwrites
    EXPECT_EQ(readDataFile("new.cfg"), "bytes");
    // A missing directory is reported here as a file not found, not as a path not found.
    EXPECT_EQ(writeNewFile(inData("nodir/new.cfg"), "x"), FileError::fileNotFound);
    EXPECT_EQ(deleteFile(inData("new.cfg")), FileError::none);
    EXPECT_EQ(deleteFile(inData("new.cfg")), FileError::fileNotFound);
    EXPECT_EQ(dataDirNames(), std::set<std::string>{});
}

// The last failure keeps the name as given and the reason, in the system's
// words where the system refused; a success leaves the record alone, and the
// reset clears it.
TEST_F(FileKindsTest, TheLastFailureKeepsItsFileAndReason) {
    writeDataFile("taken.png", "mine");
    fs::create_directory(dataDir() / "folder.cfg");
    // Each operation is wrapped in a function so that it runs inside the loop, right before its
    // record is checked. The last one installs stalledWrite, which stays in force until the loop
    // is over.
    const std::pair<std::function<FileError()>, FileFailure> cases[] = {
        {[&] { return writeNewFile(inData("taken.png"), "x"); }, {inData("taken.png"), "file exists"}},
        {[&] { return writeNewFile(inData("nodir/a.png"), "x"); },
         {inData("nodir/a.png"), "no such file or directory"}},
        {[&] { return deleteFile(inData("gone.cfg")); }, {inData("gone.cfg"), "no such file or directory"}},
        {[&] { return replaceFile(inData("folder.cfg"), "x"); }, {inData("folder.cfg"), "a folder, not a file"}},
        {[&] {
             setLowLevelWrite(stalledWrite);
             return replaceFile(inData("taken.png"), "x");
         }, {inData("taken.png"), "no more bytes could be written"}},
    };
    for (const auto& [operation, failure] : cases) {
        EXPECT_NE(operation(), FileError::none) << failure.path;
        EXPECT_EQ(lastFileFailure(), failure);
    }
    // Null brings the ordinary write back, which the successful write below needs.
    setLowLevelWrite(nullptr);
    EXPECT_EQ(writeNewFile(inData("fresh.png"), "x"), FileError::none);
    // cases[4] is the stalled write, the last failure before this success.
    EXPECT_EQ(lastFileFailure(), cases[4].second);
    resetFileServices();
    EXPECT_EQ(lastFileFailure(), FileFailure{});
}

// The step before a read sees the name as given and may bring the file in
// first (as the browser brings in its kept copy): the open and the length
// then find what it wrote, even where there was no file before.
std::vector<std::string> namesBeforeRead;

void bringInFresh(const std::string& name) {
    namesBeforeRead.push_back(name);
    // Opening for output creates the file if there is none and empties it otherwise, so either way
    // it holds five bytes.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << "fresh";
}

TEST_F(FileKindsTest, TheStepBeforeAReadBringsTheFileIn) {
    namesBeforeRead.clear();
    writeDataFile("options.cfg", "stale bytes");
    setBeforeRead(bringInFresh);
    // A failed ASSERT returns from the test at once; the destructor removes the step on that path
    // too, so that later tests don't run with it.
    struct TakenAwayAtTheEnd {
        ~TakenAwayAtTheEnd() { setBeforeRead(nullptr); }
    } takenAway;
    resetFileServices();  // the step stays
    InputFile file;
    ASSERT_EQ(file.open(inData("options.cfg")), FileError::none);
    std::istream in(&file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "fresh");
    std::uintmax_t length = 0;
    // delay.cfg was never written by this test, so its length of 5 can only come from the step's
    // "fresh".
    EXPECT_EQ(fileLength(inData("delay.cfg"), length), FileError::none);  // none before the step
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(namesBeforeRead, (std::vector<std::string>{inData("options.cfg"), inData("delay.cfg")}));

    setBeforeRead(nullptr);
    InputFile missing;
    EXPECT_EQ(missing.open(inData("gone.cfg")), FileError::fileNotFound);
    // Still two names: once the hook is null, opening gone.cfg no longer calls the step.
    EXPECT_EQ(namesBeforeRead.size(), 2u);
}

TEST_F(FileKindsTest, EachKindHasItsMessage) {
    const std::pair<FileError, std::string_view> cases[] = {
        {FileError::fileNotFound, "File not found"}, {FileError::pathNotFound, "Path not found"},
        {FileError::accessDenied, "Path/File access error"}, {FileError::diskFull, "Disk full"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(fileFailureMessage(error), text);
    }
}

}  // namespace
}  // namespace volmark
