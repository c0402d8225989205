#pragma once
// The even mode's smooth scaling, and the sharp and integer modes' nearest
// neighbour, of the picture or the text console to the rectangle that the
// page geometry (platform/backend/page_geometry.hpp) gives it.

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "platform/backend/page_geometry.hpp"

namespace volmark {

// A rectangle of the page geometry as SDL takes it.
inline SDL_Rect sdlRect(const PageRect& rect) { return {rect.x, rect.y, rect.w, rect.h}; }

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
    // As scale, onto a target that holds black already (fresh memory): the
    // rows that come out all black are not written, since memory never
    // written costs the system nothing to hand over. Returns the runs of
    // rows written, as rectangles of the target, top to bottom.
    std::vector<SDL_Rect> scaleOntoBlack(const uint32_t* source, const SDL_Rect& span,
                                         uint32_t* spanTopLeft, int targetPitch);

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
    // Whether each source row is all black.
    std::vector<bool> blackRows(const uint32_t* source) const;
    // scale's work; with black, the rows that come from black rows only are
    // left out, and written gets the runs of rows that were not.
    void scaleRows(const uint32_t* source, const SDL_Rect& span, uint32_t* spanTopLeft,
                   int targetPitch, const std::vector<bool>* black, std::vector<SDL_Rect>* written);

    ScaleMode mode_ = ScaleMode::even;
    int sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
    std::vector<Tap> columns_, rows_;
    // Two source rows scaled across, for the two rows each target row blends:
    // row r is kept in slot r % 2, so the two rows of a blend never collide.
    std::vector<uint32_t> lines_[2];
    int lineRow_[2] = {-1, -1};
};

}  // namespace volmark
