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

// The screens at the top of the program say so in their header.
std::set<std::string> topHeaders(const std::vector<SourceFile>& files) {
    std::set<std::string> tops;
    for (const SourceFile& file : files) {
        std::string lower = file.text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (under(file.path, "shell/") && file.path.ends_with(".hpp") &&
            lower.find("top of the program") != std::string::npos) {
            tops.insert(file.path);
        }
    }
    return tops;
}

bool isTopFile(const std::string& path, const std::set<std::string>& tops) {
    const std::string stem = path.substr(0, path.rfind('.'));
    return tops.count(stem + ".hpp") > 0;
}

// Why including `to` from `from` points the wrong way, or empty when it does not.
std::string wrongWay(const std::string& from, const std::string& to, const std::set<std::string>& tops) {
    if (under(from, "platform/") && !under(to, "platform/")) {
        return "the platform includes nothing of the game";
    }
    if ((under(from, "platform/sdl/") && under(to, "platform/headless/")) ||
        (under(from, "platform/headless/") && under(to, "platform/sdl/"))) {
        return "the two backends stand side by side";
    }
    if (under(from, "display/") && (under(to, "battle/") || under(to, "settings/"))) {
        return "display/ lies below battle/ and settings/";
    }
    if (under(from, "settings/") && under(to, "battle/")) {
        return "settings/ lies below battle/";
    }
    if (tops.count(to) > 0 && from != "main.cpp" && !isTopFile(from, tops)) {
        return "only the top of the program includes its top screens";
    }
    if (under(to, "platform/sdl/") && from != "main.cpp" && !under(from, "platform/sdl/")) {
        return "the SDL backend is reached only through the platform interface";
    }
    return {};
}

TEST(SourceLayout, EveryIncludePointsDown) {
    const std::vector<SourceFile> files = readSources();
    ASSERT_GT(files.size(), 20u);
    const std::set<std::string> tops = topHeaders(files);
    EXPECT_EQ(tops, (std::set<std::string>{"shell/credits.hpp", "shell/main_menu.hpp", "shell/startup.hpp"}));
    for (const SourceFile& file : files) {
        for (const std::string& to : file.includes) {
            EXPECT_TRUE(fs::exists(sourceRoot() / to)) << file.path << " includes a missing " << to;
            const std::string why = wrongWay(file.path, to, tops);
            EXPECT_TRUE(why.empty()) << file.path << " includes " << to << ": " << why;
        }
    }
}

// Headers that include each other in a circle compile only by the grace of
// #pragma once, and then in an order that depends on who came first.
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
TEST(SourceLayout, OnlyThePlatformTouchesTheFileSystem) {
    const std::string_view fileCalls[] = {
        "fstream",  "<filesystem>", "std::filesystem", "fopen(",  "::open(",   "rename(",
        "unlink(",  "fsync(",       "mkstemp(",        "opendir(", "directory_iterator",
    };
    for (const SourceFile& file : readSources()) {
        if (under(file.path, "platform/")) {
            continue;
        }
        std::istringstream lines(file.text);
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            const std::string code = line.substr(0, line.find("//"));
            for (std::string_view call : fileCalls) {
                EXPECT_FALSE(namesFileCall(code, call)) << file.path << ":" << number << ": " << line;
            }
        }
    }
}

}  // namespace
}  // namespace volmark
