#pragma once
// Where the 320x200 picture (or the 640x200 text console) goes on the screen
// in each scale mode, and the even mode's smooth scaling itself. Both images
// are shown as a PC display shows them, 4:3 whatever their pixel counts.

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/display_options.hpp"

namespace volmark {

// The largest 4:3 rectangle that fits in the output, centred.
SDL_Rect fourByThreeRect(int outputWidth, int outputHeight);

// The integer mode's rectangle for a sourceWidth x sourceHeight image shown
// at 4:3: each source pixel is a whole number of screen pixels wide (as many
// as fit) and the whole number nearest to the 4:3 shape tall (1.2 times the
// width for the picture, 2.4 times for the console); a smaller width is
// taken while that height does not fit. Centred; where not even one screen
// pixel per source pixel fits, the 4:3 rectangle.
SDL_Rect integerRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight);

// The rectangle the image fills in the given mode.
SDL_Rect targetRect(ScaleMode mode, int outputWidth, int outputHeight, int sourceWidth,
                    int sourceHeight);

// The size of a window, where the picture is not full screen.
constexpr int defaultWindowWidth = 960;
constexpr int defaultWindowHeight = 720;

// The size a window opens at on a desktop whose usable area (less panels
// and the window's frame) is usableWidth x usableHeight: in the integer
// mode exactly the largest integer picture that fits (integerRect for the
// 320x200 picture), so no black surrounds it; in the others the default,
// where the picture fills the window.
SDL_Point windowSizeFor(ScaleMode mode, int usableWidth, int usableHeight);

// Scales 0x00RRGGBB images to a target size, in any region of them. In the
// sharp and integer modes each screen pixel takes the colour of the source
// pixel under its centre. In the even mode each source pixel is first
// enlarged by whole numbers (the smallest that reach the target on each
// axis) and the result scaled linearly, sampled at pixel centres, to the
// target: each screen pixel is a blend of at most two source pixels on each
// axis, with the same weights for every source pixel, so all look the same
// size.
class Scaler {
public:
    // Prepares the weights; returns whether anything changed (cheap when
    // nothing did).
    bool configure(ScaleMode mode, int sourceWidth, int sourceHeight, int targetWidth,
                   int targetHeight);

    // The target pixels that the source pixels from (x0, y0) to (x1, y1)
    // (inclusive) take part in; empty when the box is.
    SDL_Rect targetSpan(int x0, int y0, int x1, int y1) const;

    // Scales the source (sourceWidth pixels a row, rows one after another)
    // into the span of the target; spanTopLeft points at the span's first
    // pixel, rows targetPitch bytes apart.
    void scale(const uint32_t* source, const SDL_Rect& span, uint32_t* spanTopLeft,
               int targetPitch);

    // One axis: for each target position the two source positions it blends
    // and the weight of the second in 256ths (0 for a plain copy).
    struct Tap {
        int first = 0;
        int second = 0;
        int weight = 0;
    };
    static std::vector<Tap> linearTaps(int sourceSize, int targetSize);
    static std::vector<Tap> nearestTaps(int sourceSize, int targetSize);

private:
    const uint32_t* scaledRow(const uint32_t* source, int row, const SDL_Rect& span);

    ScaleMode mode_ = ScaleMode::even;
    int sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
    std::vector<Tap> columns_, rows_;
    // Two source rows scaled across, for the two rows each target row blends:
    // row r is kept in slot r % 2, so the two rows of a blend never collide.
    std::vector<uint32_t> lines_[2];
    int lineRow_[2] = {-1, -1};
};

}  // namespace volmark
