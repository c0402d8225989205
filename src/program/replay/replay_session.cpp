/*
 * Takes a replay from its path to a verdict: open loads the file and makes the private data copy,
 * start hands the recording to a playback platform, and finish asks that platform for the verdict.
 * A failure before playback comes back as an empty result. start can serve only once, since it
 * moves recording_ away.
 */
#include "program/replay/replay_session.hpp"

#include <fstream>
#include <iterator>

namespace volmark::replay {

namespace {

// Larger than any session a player records (some megabytes an hour).
constexpr std::streamoff largestReplay = std::streamoff{1} << 30;

}  // namespace

std::optional<ReadResult> loadReplay(const std::string& path, std::string& problem) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg the file's size; a failed open gives -1, which the next check
    // refuses.
    const std::streamoff size = in ? std::streamoff{in.tellg()} : -1;
    const bool fits = size >= 0 && size <= largestReplay;
    std::string bytes;
    if (fits) {
        // The size limit is checked first, so an oversized file never costs its memory.
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0, std::ios::beg);
    }
    if (!fits || !in.read(bytes.data(), size)) {
        problem = "cannot read " + path;
        return std::nullopt;
    }
    ReadResult result = readReplay(bytes);
    switch (result.outcome) {
        case ReadOutcome::complete:
        // A cutShort recording is accepted too, with the events that were read whole.
        case ReadOutcome::cutShort: return result;
        case ReadOutcome::notAReplay: problem = path + " is not a replay file"; break;
        case ReadOutcome::damaged: problem = path + " is damaged: " + result.problem; break;
        case ReadOutcome::newerVersion:
            problem = path + " was recorded by a newer version of the game (replay format " +
                      std::to_string(result.header.formatVersion) + "; this one plays format " +
                      std::to_string(formatVersion) + ")";
            break;
    }
    return std::nullopt;
}

std::unique_ptr<PlaybackSession> PlaybackSession::open(const std::string& path, const std::string& dataDirectory,
                                                       std::string& problem) {
    std::optional<ReadResult> recording = loadReplay(path, problem);
    if (!recording) return nullptr;
    // The copy needs the header, so it is made before the recording is moved into the session.
    std::optional<PrivateDataCopy> copy = PrivateDataCopy::make(recording->header, dataDirectory, problem);
    if (!copy) return nullptr;
    return std::unique_ptr<PlaybackSession>(new PlaybackSession(std::move(*recording), std::move(*copy)));
}

Platform& PlaybackSession::start(Platform* display, bool fast, std::function<void(const std::string&)> say) {
    copy_.nameFilesAsRecorded();
    PlaybackPlatform::Options options;
    options.display = display;
    options.recordedPace = !fast;
    options.say = std::move(say);
    // recordedBy_ was copied at construction, so versionNote still answers after this move.
    playback_ = std::make_unique<PlaybackPlatform>(std::move(recording_), std::move(options));
    return *playback_;
}

std::string PlaybackSession::versionNote(const std::string& thisVersion) const {
    if (recordedBy_ == thisVersion) return {};
    return "recorded by " + recordedBy_ + ", this is " + thisVersion;
}

int PlaybackSession::finish(int status) {
    // Without a start there is no platform to ask, and the result is 1.
    return playback_ ? playback_->finish(status) : 1;
}

}  // namespace volmark::replay
