#pragma once
// A played-back session as the program runs it: the replay file read and
// checked, the private copy of the data directory made, the playback
// platform over the display (or none), and the verdict at the end.
//
//   std::string problem;
//   auto session = PlaybackSession::open(path, dataPath, problem);  // nothing drawn yet
//   if (!session) { report "replay: " + problem; status 1 }
//   Platform& game = session->start(display, fast);                 // display may be nullptr
//   ... run the game on `game` from session->dataPath(), catch ProgramExit ...
//   status = session->finish(status);

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.hpp"
#include "program/replay/data_snapshot.hpp"
#include "program/replay/playback_platform.hpp"
#include "program/replay/replay_format.hpp"

namespace volmark::replay {

// The whole file, read and checked; `problem` is one line when it cannot be
// played ("recording.vmr is damaged: record 12 (byte 345) fails its checksum").
std::optional<ReadResult> loadReplay(const std::string& path, std::string& problem);

class PlaybackSession {
public:
    // Reads the file, checks the player's data files against it and makes the
    // private copy, all before anything is drawn and with the working
    // directory untouched.
    static std::unique_ptr<PlaybackSession> open(const std::string& path, const std::string& dataDirectory,
                                                 std::string& problem);

    // Builds the playback platform over the display (nullptr: no display, as
    // fast as the machine goes). `fast` drops the recorded pace. What
    // playback says goes to `say` (standard error when empty).
    Platform& start(Platform* display, bool fast, std::function<void(const std::string&)> say = {});

    // The private copy's data folder: the one to give the game's start-up.
    std::string dataPath() const { return copy_.dataPath(); }

    // When the recording was made by another version of the program than
    // `thisVersion`: "recorded by volmark 0.9, this is volmark 1.0", for a
    // warning (the session is played all the same). Empty when they agree.
    std::string versionNote(const std::string& thisVersion) const;

    // The verdict for a program that ended with `status`.
    int finish(int status);

private:
    PlaybackSession(ReadResult recording, PrivateDataCopy copy)
        : recording_(std::move(recording)), copy_(std::move(copy)),
          recordedBy_(recording_.header.programVersion) {}

    ReadResult recording_;
    PrivateDataCopy copy_;
    std::string recordedBy_;
    std::unique_ptr<PlaybackPlatform> playback_;
};

}  // namespace volmark::replay
