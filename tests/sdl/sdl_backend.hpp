#pragma once
// The SDL backend as the program makes it: on a video started first
// (VideoStarted), which it outlives by nothing. Each test's backend starts
// SDL anew and its end shuts SDL down, so no test sees another's events.

#include "platform/sdl/sdl_platform.hpp"
#include "platform/sdl/video_start.hpp"

namespace volmark {

// The video, held in a base of its own so that it starts before the backend
// and ends after it.
struct StartedVideo {
    VideoStarted video;
};

class SdlBackend : private StartedVideo, public SdlPlatform {
public:
    explicit SdlBackend(const DisplayOptions& options = {}) : StartedVideo{}, SdlPlatform(video, options) {}
};

}  // namespace volmark
