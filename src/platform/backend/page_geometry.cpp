/*
 * Computes where an image lands on the output, as rectangles centred in the space left over. The
 * mode picks the integer or the 4:3 rule, and the integer rule falls back to 4:3 when the output
 * is too small. Nothing is kept between calls.
 */
#include "platform/backend/page_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "platform/picture.hpp"

namespace volmark {

namespace {

PageRect centred(int outputWidth, int outputHeight, int width, int height) {
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

}  // namespace

PageRect fourByThreeRect(int outputWidth, int outputHeight) {
    int width = outputWidth;
    int height = outputWidth * 3 / 4;
    // Cross-multiplying compares the shapes without rounding: 1920x1080 gives 5760 >= 4320, so the
    // height stays 1080 and the width becomes 1440.
    if (outputWidth * 3 >= outputHeight * 4) {  // wider than 4:3: bars left and right
        height = outputHeight;
        width = outputHeight * 4 / 3;
    }
    return centred(outputWidth, outputHeight, width, height);
}

PageRect integerRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight) {
    // The height of a source pixel per unit of its width at 4:3.
    const double shape = (3.0 * sourceWidth) / (4.0 * sourceHeight);
    // Source sizes must be above zero. For 320x200 on 1920x1080, 6 and 5 across need 7 and 6 down,
    // too tall; 4 across and 5 down fit, giving 1280x1000.
    for (int across = outputWidth / sourceWidth; across >= 1; --across) {
        const int down = std::max(1, static_cast<int>(std::lround(across * shape)));
        if (down * sourceHeight <= outputHeight) {
            return centred(outputWidth, outputHeight, across * sourceWidth, down * sourceHeight);
        }
    }
    return fourByThreeRect(outputWidth, outputHeight);
}

PageRect targetRect(ScaleMode mode, int outputWidth, int outputHeight, int sourceWidth,
                    int sourceHeight) {
    if (mode == ScaleMode::integer) {
        return integerRect(outputWidth, outputHeight, sourceWidth, sourceHeight);
    }
    return fourByThreeRect(outputWidth, outputHeight);
}

int wholeEnlargement(int sourceSize, int targetSize) {
    if (sourceSize <= 0 || targetSize <= sourceSize) {
        return 1;
    }
    // Rounds up: 200 to 720 gives 919 / 200 = 4.
    return (targetSize + sourceSize - 1) / sourceSize;
}

PageSize windowSizeFor(ScaleMode mode, int usableWidth, int usableHeight) {
    if (mode != ScaleMode::integer) {
        return {defaultWindowWidth, defaultWindowHeight};
    }
    const PageRect picture = integerRect(usableWidth, usableHeight, pictureWidth, pictureHeight);
    return {picture.w, picture.h};
}

}  // namespace volmark
