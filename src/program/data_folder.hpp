#pragma once
// Where the game finds its data and settings files unless told otherwise:
// the folder "data" below the working directory, with the separator this
// file system uses. The program gives it to start-up, to the recorder and to
// playback; nothing else names the folder.

#include <filesystem>
#include <string>
#include <system_error>

namespace volmark {

inline constexpr const char* defaultDataFolder = "./data/";

// Whether the data folder is not there at all (nothing of that name, or no
// folder), as when the program is started in another folder than the game's.
inline bool dataFolderMissing(const std::string& folder) {
    std::error_code ignored;
    return !std::filesystem::is_directory(folder, ignored);
}

// How the program that looked for the data folder is pointed at it: the
// desktop program is started in the game's folder or told it with -C; the
// browser build's replay checker, run by Node, has no option for it and
// looks in its working folder alone.
enum class DataFolderReach { startFolderOrOption, workingFolderOnly };

// The line on standard error for a data folder that is missing, after the
// game's own stop ("Path not found") or in place of a replay's complaint
// about the first data file: where it was looked for and how to get there.
inline std::string missingDataFolderHint(const std::string& folder, DataFolderReach reach) {
    std::error_code ignored;
    const std::filesystem::path where = std::filesystem::absolute(folder, ignored).lexically_normal();
    const char* way = reach == DataFolderReach::startFolderOrOption
                          ? "start volmark in the folder that holds data/, or name that folder with -C DIR"
                          : "run volmark-verify.js in the folder that holds data/";
    return "volmark: there is no data folder at " + where.string() + "; " + way + "\n";
}

}  // namespace volmark
