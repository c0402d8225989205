#include "platform/web/page_layout.hpp"

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "platform/backend/local_clock.hpp"
#include "platform/backend/page_geometry.hpp"
#include "platform/backend/screenshot_name.hpp"

namespace {

// What volmark_page_place writes: the rectangle of the output the image
// fills (x, y, width, height) and the size of the canvas's own picture.
enum PlaceField { placeX, placeY, placeWidth, placeHeight, canvasWidth, canvasHeight, placeFields };

volmark::ScaleMode scaleModeOf(int number) {
    using volmark::ScaleMode;
    for (ScaleMode mode : {ScaleMode::even, ScaleMode::sharp, ScaleMode::integer}) {
        if (number == static_cast<int>(mode)) {
            return mode;
        }
    }
    return ScaleMode::even;
}

}  // namespace

extern "C" {

// Where a sourceWidth x sourceHeight image goes on an output of
// outputWidth x outputHeight device pixels in the scale mode (ScaleMode's
// number), and the size the page's canvas holds it at: the image's own in
// the sharp and integer modes, which the page scales crisply, and in the
// even mode the image enlarged by whole numbers to at least its place,
// which the page then scales smoothly down to it, as the desktop's scaler
// does. Written to a block that the next call writes again; returns it.
EMSCRIPTEN_KEEPALIVE const int32_t* volmark_page_place(int mode, int outputWidth, int outputHeight,
                                                       int sourceWidth, int sourceHeight) {
    static int32_t place[placeFields];
    const volmark::ScaleMode scale = scaleModeOf(mode);
    const volmark::PageRect rect =
        volmark::targetRect(scale, outputWidth, outputHeight, sourceWidth, sourceHeight);
    place[placeX] = rect.x;
    place[placeY] = rect.y;
    place[placeWidth] = rect.w;
    place[placeHeight] = rect.h;
    const bool enlarged = scale == volmark::ScaleMode::even;
    place[canvasWidth] = sourceWidth * (enlarged ? volmark::wholeEnlargement(sourceWidth, rect.w) : 1);
    place[canvasHeight] = sourceHeight * (enlarged ? volmark::wholeEnlargement(sourceHeight, rect.h) : 1);
    return place;
}

// The name for a screenshot taken now, in the player's local time; valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* volmark_screenshot_name() {
    static std::string name;
    name = volmark::screenshotName(volmark::localTimeNow());
    return name.c_str();
}

}  // extern "C"

EM_JS(void, page_attachLayout, (), {
    volmarkPage.attachLayout({
        place: function(mode, outputWidth, outputHeight, sourceWidth, sourceHeight) {
            var at = _volmark_page_place(mode, outputWidth, outputHeight, sourceWidth, sourceHeight) >> 2;
            return {
                x: HEAP32[at], y: HEAP32[at + 1], w: HEAP32[at + 2], h: HEAP32[at + 3],
                canvasWidth: HEAP32[at + 4], canvasHeight: HEAP32[at + 5]
            };
        },
        screenshotName: function() { return UTF8ToString(_volmark_screenshot_name()); }
    });
});

void volmark::web::attachPageLayout() { page_attachLayout(); }
