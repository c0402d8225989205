// The source tree's shape: every #include under src/ points down, and only
// the platform layer speaks to the file system. Read from the files
// themselves, so a wrong-way include fails here before it tangles the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace volmark {
namespace {

namespace fs = std::filesystem;

struct SourceFile {
    std::string path;                   // relative to src/, e.g. "battle/flight.cpp"
    std::string text;
    std::vector<std::string> includes;  // the quoted includes, relative to src/
};

const fs::path& sourceRoot() {
    static const fs::path root = fs::path(VOLMARK_SOURCE_DIR) / "src";
    return root;
}

// The file named by a line `#include "name"`, or empty for any other line.
std::string quotedInclude(const std::string& line) {
    std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') {
        return {};
    }
    std::size_t word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) {
        return {};
    }
    std::size_t open = line.find_first_not_of(" \t", word + 7);
    if (open == std::string::npos || line[open] != '"') {
        return {};
    }
    std::size_t close = line.find('"', open + 1);
    return close == std::string::npos ? std::string{} : line.substr(open + 1, close - open - 1);
}

std::vector<SourceFile> readSources() {
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot())) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        SourceFile file{fs::relative(entry.path(), sourceRoot()).generic_string(), text.str(), {}};
        std::istringstream lines(file.text);
        for (std::string line; std::getline(lines, line);) {
            if (std::string included = quotedInclude(line); !included.empty()) {
                file.includes.push_back(included);
            }
        }
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

bool under(const std::string& path, const std::string& folder) { return path.rfind(folder, 0) == 0; }

// The folder a file lies in, relative to src/: "battle" for "battle/flight.cpp".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

// Every folder of the tree and the folders its files may include, their own
// among them. A folder missing here fails the test, so a new one states its
// place in the layers when it is made.
//
// The platform's root is the game's interface to the machine; backend/ is
// what only the backends share below it (and the replays, which stand in for
// a backend), posix/ the file services' system calls. Each backend stands
// beside the others. The shared part of shell/ (shell/shared/) is reached
// from every folder of the game and may itself use display/'s types and key
// table; shell/ itself is the top, start-up and the screens it leads to,
// which only the program around the game includes. The replays are built on
// the platform alone.
const std::map<std::string, std::set<std::string>> mayInclude{
    {"platform", {"platform"}},
    {"platform/backend", {"platform", "platform/backend"}},
    {"platform/posix", {"platform", "platform/backend"}},
    {"platform/png", {"platform/png"}},
    {"platform/headless", {"platform", "platform/backend", "platform/headless"}},
    {"platform/sdl", {"platform", "platform/backend", "platform/png", "platform/sdl"}},
    {"platform/web", {"platform", "platform/backend", "platform/network", "platform/web"}},
    {"platform/network", {"platform", "platform/network"}},
    {"display", {"platform", "shell/shared", "display"}},
    {"shell/shared", {"platform", "display", "shell/shared"}},
    {"settings", {"platform", "shell/shared", "display", "settings"}},
    {"battle", {"platform", "shell/shared", "display", "settings", "battle"}},
    {"shell", {"platform", "shell/shared", "display", "settings", "battle", "shell"}},
    {"program/replay", {"platform", "platform/backend", "program/replay"}},
    {"program/session", {"platform", "platform/backend", "program/replay", "program/session"}},
    {"relay", {"platform", "platform/network", "program/replay", "program/session", "relay"}},
    {"program", {"platform", "platform/backend", "platform/sdl", "platform/web", "platform/network", "shell",
                 "program", "program/replay", "program/session", "relay"}},
};

// Why including `to` from `from` points the wrong way, or empty when it does not.
std::string wrongWay(const std::string& from, const std::string& to) {
    const auto rule = mayInclude.find(folderOf(from));
    if (rule == mayInclude.end()) {
        return "its folder has no place in the layers yet";
    }
    if (rule->second.count(folderOf(to)) == 0) {
        return folderOf(from) + "/ may not include " + folderOf(to) + "/";
    }
    return {};
}

TEST(SourceLayout, EveryIncludePointsDown) {
    const std::vector<SourceFile> files = readSources();
    ASSERT_GT(files.size(), 20u);
    std::set<std::string> foldersFound;
    for (const SourceFile& file : files) {
        foldersFound.insert(folderOf(file.path));
        for (const std::string& to : file.includes) {
            EXPECT_TRUE(fs::exists(sourceRoot() / to)) << file.path << " includes a missing " << to;
            const std::string why = wrongWay(file.path, to);
            EXPECT_TRUE(why.empty()) << file.path << " includes " << to << ": " << why;
        }
    }
    // A folder of the rules that holds no file any more guards nothing.
    for (const auto& [folder, targets] : mayInclude) {
        EXPECT_EQ(foldersFound.count(folder), 1u) << "the rules name " << folder << "/, which holds no source";
    }
}

// The rule itself, on includes that must pass and includes that must not.
TEST(SourceLayout, TheRuleTellsDownFromUp) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"program/main.cpp", "shell/startup.hpp", true},
        {"program/main.cpp", "platform/sdl/sdl_platform.hpp", true},
        {"program/main.cpp", "program/replay/replay_session.hpp", true},
        {"shell/startup.cpp", "shell/main_menu.hpp", true},
        {"shell/main_menu.cpp", "shell/credits.hpp", true},
        {"battle/turn_loop.cpp", "shell/shared/pause.hpp", true},
        {"shell/shared/state.hpp", "display/page.hpp", true},
        {"program/replay/replay_format.cpp", "platform/file_services.hpp", true},
        {"program/replay/replay_digest.hpp", "platform/backend/fnv1a.hpp", true},
        {"platform/sdl/screenshot.hpp", "platform/png/png_writer.hpp", true},
        {"platform/web/web_platform.cpp", "platform/backend/backend_core.hpp", true},
        {"battle/turn_loop.cpp", "shell/startup.hpp", false},
        {"shell/shared/fatal.cpp", "shell/main_menu.hpp", false},
        {"settings/options_screen.cpp", "shell/credits.hpp", false},
        {"program/replay/replay_session.cpp", "shell/shared/state.hpp", false},
        {"program/replay/playback_platform.cpp", "platform/sdl/sdl_platform.hpp", false},
        {"shell/startup.cpp", "program/program_version.hpp", false},
        {"platform/file_services.cpp", "program/replay/replay_format.hpp", false},
        {"platform/platform.cpp", "platform/backend/text_console.hpp", false},
        {"platform/backend/text_console.cpp", "platform/sdl/lock_keys.hpp", false},
        {"battle/flight.cpp", "platform/sdl/sdl_platform.hpp", false},
        {"battle/flight.cpp", "platform/backend/pc_charset.hpp", false},
        {"platform/headless/headless_platform.cpp", "platform/sdl/lock_keys.hpp", false},
        {"platform/web/web_platform.cpp", "platform/sdl/controllers.hpp", false},
        {"program/web_main.cpp", "platform/web/web_platform.hpp", true},
        {"shell/main_menu.cpp", "platform/headless/headless_platform.hpp", false},
        {"program/replay/playback_platform.cpp", "platform/headless/headless_platform.hpp", false},
        {"display/page.cpp", "battle/terrain.hpp", false},
        {"display/raster.cpp", "shell/startup.hpp", false},
        {"newfolder/thing.cpp", "platform/platform.hpp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrongWay(c.from, c.to).empty(), c.allowed) << c.from << " -> " << c.to;
    }
}

TEST(SourceLayout, FilesIncludeEachOtherWithoutACircle) {
    std::map<std::string, std::set<std::string>> edges;
    for (const SourceFile& file : readSources()) {
        edges[file.path].insert(file.includes.begin(), file.includes.end());
    }
    enum class Mark { unseen, open, done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::string circle;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        marks[node] = Mark::open;
        path.push_back(node);
        for (const std::string& next : edges[node]) {
            if (!circle.empty()) break;
            if (marks[next] == Mark::open) {
                auto start = std::find(path.begin(), path.end(), next);
                for (auto it = start; it != path.end(); ++it) circle += *it + " -> ";
                circle += next;
            } else if (marks[next] == Mark::unseen) {
                visit(next);
            }
        }
        path.pop_back();
        marks[node] = Mark::done;
    };
    for (const auto& [node, targets] : edges) {
        if (marks[node] == Mark::unseen && circle.empty()) visit(node);
    }
    EXPECT_EQ(circle, "") << "a circle of includes";
}

// Whether the code names the file function. A pattern that starts with "::"
// is the system's function only with nothing joined before it:
// "Session::open(" is a member that merely shares the name.
bool namesFileCall(const std::string& code, std::string_view call) {
    for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
        const char before = at == 0 ? ' ' : code[at - 1];
        const bool joined = std::isalnum(static_cast<unsigned char>(before)) || before == '_';
        if (!call.starts_with("::") || !joined) {
            return true;
        }
    }
    return false;
}

// Opening, renaming, syncing, deleting and listing files belong to the
// platform's file services; the game asks them and never the system itself.
// The program around the game (the replays' files, their private data copy)
// may use the standard library's files, but the system's own calls stay in
// the platform there too, in its folder for the system family.
TEST(SourceLayout, OnlyThePlatformTouchesTheFileSystem) {
    const std::vector<std::string_view> systemCalls = {
        "::open(", "fsync(", "mkstemp(", "mkdtemp(", "opendir(", "fchmod(",
    };
    std::vector<std::string_view> fileCalls = {
        "fstream", "<filesystem>", "std::filesystem", "fopen(", "rename(", "unlink(", "directory_iterator",
    };
    fileCalls.insert(fileCalls.end(), systemCalls.begin(), systemCalls.end());
    for (const SourceFile& file : readSources()) {
        if (under(file.path, "platform/")) {
            continue;
        }
        const auto& calls = under(file.path, "program/") ? systemCalls : fileCalls;
        std::istringstream lines(file.text);
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            const std::string code = line.substr(0, line.find("//"));
            for (std::string_view call : calls) {
                EXPECT_FALSE(namesFileCall(code, call)) << file.path << ":" << number << ": " << line;
            }
        }
    }
}

}  // namespace
}  // namespace volmark
