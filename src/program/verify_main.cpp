// volmark-verify FILE: the replay checker of the browser build, run by Node.
// It does what `volmark --play FILE --verify` does, with the same lines and
// the same status: the replay is read and checked, played back in a private
// copy of ./data/ with no display, and every frame compared with the
// recording. Frames that match here and natively prove that the WebAssembly
// build plays the same game.

#include <cstdio>
#include <memory>
#include <string>

#include "program/data_folder.hpp"
#include "program/open_replay.hpp"
#include "program/run_game.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: volmark-verify FILE.vmr\n"
                   "Plays the recorded session FILE.vmr back without a display, in a copy of\n"
                   "the data folder ./data/ of the working folder, and checks every frame\n"
                   "against the recording.\n",
                   stderr);
        return 2;
    }
    std::unique_ptr<volmark::replay::PlaybackSession> playback =
        volmark::openReplay(argv[1], volmark::defaultDataFolder, volmark::DataFolderReach::workingFolderOnly);
    if (!playback) return 1;
    volmark::Platform& game = playback->start(nullptr, false);
    return playback->finish(volmark::runGame(game, playback->dataPath()));
}
