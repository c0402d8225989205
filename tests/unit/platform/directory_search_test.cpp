/*
 * Checks wildcard matching by itself, then the directory search against real files in a temporary
 * directory. The search functions pass no handle around: findFirstFile opens the one shared search
 * and gives its first name, findNextFile goes on from there, and an empty string means there is
 * nothing more. Because that state outlives a test, the fixture closes the search both before and
 * after each one.
 */
#include "platform/directory_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace volmark {
namespace {

namespace fs = std::filesystem;

// A fresh temporary directory for each test, and no search left open.
class DirectorySearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device entropy;
        // Two random numbers in the name keep test processes that run side by side out of each
        // other's directory.
        dir_ = fs::temp_directory_path() /
               ("volmark-search-" + std::to_string(entropy()) + std::to_string(entropy()));
        fs::create_directories(dir_);
        closeDirectorySearch();
    }
    void TearDown() override {
        closeDirectorySearch();
        // The overload that takes an error code reports a failed removal there instead of throwing
        // out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void file(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
    void directory(const std::string& name) { fs::create_directory(dir_ / name); }
    std::string pattern(const std::string& name) const { return (dir_ / name).string(); }

    // Every name of a search, first to last.
    std::vector<std::string> all(const std::string& name, uint16_t attributes) {
        std::vector<std::string> names;
        for (std::string found = findFirstFile(pattern(name), attributes); !found.empty();
             found = findNextFile()) {
            names.push_back(found);
        }
        return names;
    }

    fs::path dir_;
};

TEST(WildcardTest, MatchesAsTheFileSystemDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A star also stands for no characters, so "*.put" takes ".put", while a question mark needs
    // exactly one. In "a*b*c" against "aXbYbZc" the second star must be able to run across the
    // later b. The pattern has to cover the whole name, which is why "a.put.bak" fails, and an
    // empty pattern takes just the empty name.
    const Case cases[] = {
        {"*.put", "GRASS.PUT", true},  {"*.put", "a.Put", true},      {"*.PUT", "rock.put", true},
        {"*.put", ".put", true},       {"*.put", "a.put.bak", false}, {"*.put", "a.pu", false},
        {"*.put", "a.b.put", true},    {"?.put", "a.put", true},      {"?.put", "ab.put", false},
        {"?.put", ".put", false},      {"a*b*c", "aXbYbZc", true},    {"a*b*c", "aXbYbZ", false},
        {"*", "anything", true},       {"**", "", true},              {"", "", true},
        {"", "a", false},              {"grass.put", "GRASS.PUT", true}, {"gr?ss.*", "GRASS.PUT", true},
        {"*a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcardMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

// The archive bit alone leaves out the directory d.put and the dot name .e.put, and x.txt fails
// the pattern. B.put and b.PUT can exist together only on a file system that tells case apart.
TEST_F(DirectorySearchTest, OrdinaryFilesInCaseBlindOrderWithBytesBreakingTies) {
    for (const char* name : {"b.PUT", "A.put", "c.Put", "B.put", "x.txt", ".e.put", "_.put"}) {
        file(name);
    }
    directory("d.put");
    // "_" (0x5F) lies between the upper and the lower case letters, so it
    // comes first once case is ignored; "B.put" and "b.PUT" differ only in
    // case, and 'B' is the smaller byte.
    EXPECT_EQ(all("*.put", fileAttribute::archive),
              (std::vector<std::string>{"_.put", "A.put", "B.put", "b.PUT", "c.Put"}));
}

// Names that begin with a dot count as hidden. The bits only add to the result: a.put comes in all
// four searches, while .hd.put, a hidden directory, needs both bits.
TEST_F(DirectorySearchTest, AttributeBitsAddDirectoriesAndHiddenNames) {
    file("a.put");
    file(".h.put");
    directory("d.put");
    directory(".hd.put");
    EXPECT_EQ(all("*.put", 0), (std::vector<std::string>{"a.put"}));
    EXPECT_EQ(all("*.put", fileAttribute::directory), (std::vector<std::string>{"a.put", "d.put"}));
    EXPECT_EQ(all("*.put", fileAttribute::hidden), (std::vector<std::string>{".h.put", "a.put"}));
    EXPECT_EQ(all("*", fileAttribute::hidden | fileAttribute::directory),
              (std::vector<std::string>{".h.put", ".hd.put", "a.put", "d.put"}));
}

// A link to a file is listed under the link's own name. dirlink.put counts as a directory, so it
// is left out without the directory bit, and a link whose target is gone is left out as well.
TEST_F(DirectorySearchTest, LinksCountAsWhatTheyName) {
    file("real.put");
    directory("sub");
    fs::create_symlink(dir_ / "real.put", dir_ / "link.put");
    fs::create_directory_symlink(dir_ / "sub", dir_ / "dirlink.put");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling.put");
    EXPECT_EQ(all("*.put", fileAttribute::archive), (std::vector<std::string>{"link.put", "real.put"}));
}

TEST_F(DirectorySearchTest, OneSearchAtATime) {
    file("a.put");
    file("b.put");
    file("z.txt");
    EXPECT_EQ(findNextFile(), "") << "no search open yet";
    EXPECT_EQ(findFirstFile(pattern("*.put"), 32), "a.put");
    EXPECT_EQ(findFirstFile(pattern("*.txt"), 32), "z.txt") << "a new search replaces the old";
    EXPECT_EQ(findNextFile(), "");
    EXPECT_EQ(findNextFile(), "") << "stays at the end";

    EXPECT_EQ(findFirstFile(pattern("*.put"), 32), "a.put");
    // b.put was still to come here, so the empty answer below shows that closing drops the rest of
    // the search.
    closeDirectorySearch();
    EXPECT_EQ(findNextFile(), "");
}

TEST_F(DirectorySearchTest, NothingToFindIsNoFailure) {
    EXPECT_EQ(findFirstFile(pattern("*.put"), 32), "") << "empty directory";
    EXPECT_EQ(findFirstFile((dir_ / "missing" / "*.put").string(), 32), "") << "missing directory";
    file("plain");
    EXPECT_EQ(findFirstFile((dir_ / "plain" / "*").string(), 32), "") << "a file as the directory";
    EXPECT_EQ(findNextFile(), "");
}

TEST_F(DirectorySearchTest, LongAndOddNamesComeWhole) {
    const std::string longName = "a tile name far longer than twelve.put";
    file(longName);
    // The spaces at both ends belong to the name and must come back. A space sorts before 'a', so
    // this name is the first.
    file(" padded.put ");
    EXPECT_EQ(all("*", 32), (std::vector<std::string>{" padded.put ", longName}));
}

}  // namespace
}  // namespace volmark
