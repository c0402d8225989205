#pragma once
// A played-back session as the program runs it: the replay file read and
// checked, the private copy of the data directory made and entered, the
// playback platform over the display (or none), and the verdict at the end.
//
//   std::string problem;
//   auto session = PlaybackSession::open(path, problem);   // nothing drawn yet
//   if (!session) { report "replay: " + problem; status 1 }
//   installPlatform(&session->start(display, fast));        // display may be nullptr
//   ... run the game, catch ProgramExit ...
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

    // Enters the private copy and builds the playback platform over the
    // display (nullptr: no display, as fast as the machine goes). `fast`
    // drops the recorded pace. What playback says goes to `say` (standard
    // error when empty). Returns nullptr when the copy cannot be entered.
    Platform* start(Platform* display, bool fast, std::function<void(const std::string&)> say = {});

    // The verdict for a program that ended with `status`; leaves the copy.
    int finish(int status);

private:
    PlaybackSession(ReadResult recording, PrivateDataCopy copy)
        : recording_(std::move(recording)), copy_(std::move(copy)) {}

    ReadResult recording_;
    PrivateDataCopy copy_;
    std::unique_ptr<PlaybackPlatform> playback_;
};

}  // namespace volmark::replay
