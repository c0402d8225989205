#pragma once
// Where the game finds its data and settings files unless told otherwise:
// the folder "data" below the working directory, with the separator this
// file system uses. The program gives it to start-up, to the recorder and to
// playback; nothing else names the folder.

namespace volmark {

inline constexpr const char* defaultDataFolder = "./data/";

}  // namespace volmark
