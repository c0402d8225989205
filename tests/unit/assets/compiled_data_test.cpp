// The shipped data/ is exactly what the asset compiler makes of assets/, and
// the compiler refuses broken sources instead of writing broken data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "shipped_data.hpp"

namespace volmark::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory and runs the real compiler binary through the shell, so the
// tests see what a build sees: exit status, error output and files written.
class CompileAssets : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("volmark_assets_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clears what a crashed run with the same process id may have left, since a stale out
        // directory would upset the checks that nothing was written.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the compiler; returns its exit status and keeps what it printed.
    int compile(const fs::path& assets, const fs::path& out) {
        // The shell truncates this file on every run, so output_ holds the error output of the
        // latest run only.
        const fs::path log = dir_ / "compiler.log";
        // The quotes keep a path with spaces, such as "no such dir" below, together as one
        // argument.
        const std::string command = std::string("\"") + VOLMARK_BINARY_DIR "/compile_assets\" \"" +
                                    assets.string() + "\" \"" + out.string() + "\" 2>\"" + log.string() + "\"";
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        output_ = text.str();
        // std::system returns a wait status with the exit code packed inside. A compiler killed by
        // a signal gives -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A copy of assets/ with one source replaced by the given text.
    fs::path assetsWith(const std::string& name, const std::string& text) {
        // fs::copy is not told to overwrite, so it throws if an earlier copy is still there; a
        // caller that comes back must remove it first.
        const fs::path copy = dir_ / "assets";
        fs::copy(fs::path(VOLMARK_SOURCE_DIR) / "assets", copy, fs::copy_options::recursive);
        std::ofstream(copy / name, std::ios::binary | std::ios::trunc) << text;
        return copy;
    }

    // Read in binary so that line ends stay as stored and the "\n" in the search strings below is
    // compared with the real bytes.
    static std::string sourceText(const std::string& name) {
        std::ifstream in(fs::path(VOLMARK_SOURCE_DIR) / "assets" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Changes the first occurrence only. If the text is gone from the source, the test fails here
    // by name instead of compiling an unbroken file and blaming the compiler.
    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << "the source no longer holds: " << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    fs::path dir_;
    std::string output_;
};

TEST_F(CompileAssets, RebuildsTheShippedDataByteForByte) {
    const fs::path out = dir_ / "data";
    ASSERT_EQ(compile(fs::path(VOLMARK_SOURCE_DIR) / "assets", out), 0) << output_;

    std::set<std::string> produced;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        produced.insert(name);
        const fs::path shipped = shippedDataDir() / name;
        // Stops the test here, because the next line reads the shipped file.
        ASSERT_TRUE(fs::exists(shipped)) << name << " is compiled but not shipped in data/";
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the bytes
        // of both files.
        EXPECT_TRUE(readBytes(entry.path()) == readBytes(shipped))
            << "data/" << name << " differs from a fresh compile of assets/";
    }
    // Every shipped file comes from the compiler (dot-files such as
    // .gitattributes are repository settings, not data).
    for (const auto& entry : fs::directory_iterator(shippedDataDir())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;
        EXPECT_TRUE(produced.count(name)) << "data/" << name << " does not come from assets/";
    }
    // A file missing from both assets/ and data/ would pass the two comparisons above, so the
    // names the game needs are listed outright.
    for (const char* required : {"normal.pal", "bright.pal", "1.gfx", "2.gfx", "3.gfx", "4.gfx",
                                 "options.cfg", "delay.cfg"})
        EXPECT_TRUE(produced.count(required)) << required;
}

TEST_F(CompileAssets, RefusesBrokenSourcesNamingFileAndLine) {
    // Both the file name and the message must appear somewhere in the error output; the rest of
    // the wording is free.
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        const char* message;
    };
    const std::string palette = sourceText("palette.txt");
    const std::string guns = sourceText("1.gfx.txt");
    const std::string grass = sourceText("GRASS.PUT.txt");
    const std::string settings = sourceText("settings.txt");
    // Each case spoils one spot in an otherwise good source. The art row shrinks from 9 characters
    // to 8, 64 is one past the top component of 63, and 40000 is beyond 32767, the largest signed
    // 16-bit value.
    const Case cases[] = {
        {"a palette index left out", "palette.txt", replaced(palette, "\n7   42 42 42", "\n"),
         "palette index 7 is not given"},
        {"a component above 63", "palette.txt", replaced(palette, "15  63 63 63", "15  64 63 63"),
         "palette.txt:"},
        {"an art row of the wrong width", "1.gfx.txt", replaced(guns, "owkwkwkwo\n", "owkwkwkw\n"),
         "1.gfx.txt:"},
        {"an art character without legend", "1.gfx.txt", replaced(guns, "..oLLDo..\n", "..oLLZo..\n"),
         "no legend for 'Z'"},
        {"a tile that leaves pixels unpainted", "GRASS.PUT.txt",
         replaced(grass, "paint noise seed=11", "paint noise above=0.5 seed=11"), "unpainted"},
        {"an unknown tile option", "GRASS.PUT.txt", replaced(grass, "seed=11", "sead=11"), "sead"},
        {"a default tile file that is not compiled", "settings.txt",
         replaced(settings, "GRASS.PUT", "MOSS.PUT"), "MOSS.PUT"},
        {"a colour setting outside 16 bits", "settings.txt",
         replaced(settings, "groundColour      150", "groundColour      40000"), "groundColour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes room for the next copy and undoes the previous case's damage, so that each run has
        // a single fault.
        fs::remove_all(dir_ / "assets");
        EXPECT_EQ(compile(assetsWith(c.file, c.text), dir_ / "out"), 1);
        EXPECT_NE(output_.find(c.file), std::string::npos) << output_;
        EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
        // The out directory is shared by all cases and not cleared between them, so once one case
        // creates it, the later ones fail here as well.
        EXPECT_FALSE(fs::exists(dir_ / "out")) << "nothing is written when a source is broken";
    }
}

TEST_F(CompileAssets, RefusesAMissingAssetsDirectoryAndBadArguments) {
    EXPECT_EQ(compile(dir_ / "no such dir", dir_ / "out"), 1);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    // Run directly because compile() always passes two arguments. Status 2 for a wrong call is
    // kept apart from status 1 for sources that cannot be compiled.
    const std::string usage = std::string("\"") + VOLMARK_BINARY_DIR "/compile_assets\" >/dev/null 2>&1";
    const int status = std::system(usage.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
}

}  // namespace
}  // namespace volmark::testing
