#pragma once
// The window and what it shows: the 320x200 picture or the 80x25 text
// console, each scaled to a 4:3 rectangle as the scale mode says (see
// platform/backend/page_geometry.hpp and scaling.hpp), with black bars
// around it, through a renderer or on the window's own surface
// (picture_output.hpp).

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/picture.hpp"
#include "platform/sdl/display_options.hpp"
#include "platform/sdl/scaling.hpp"
#include "platform/backend/text_console.hpp"

namespace volmark {

class ScreenPresenter {
public:
    // Opens the window (full screen on the desktop unless the options say
    // otherwise) and chooses how the picture reaches it; throws
    // std::runtime_error with SDL's reason when it cannot.
    explicit ScreenPresenter(const DisplayOptions& options = {});
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    // Converts the palette indices through the colour table and presents.
    // Returns whether it presented: a picture all black is not presented
    // again on a window that shows only black.
    bool presentPicture(PictureView indices, const std::array<uint32_t, paletteEntries>& colours);
    // Draws the console's characters, light grey on black, and presents;
    // returns whether it presented, as presentPicture.
    bool presentConsole(const TextConsole& console);
    // Whether the window shows nothing but black, as far as the presenter
    // knows: after a presentation that drew it all black, until something
    // else is drawn or the window is disturbed.
    bool showsBlack() const { return showsBlack_; }
    // The window system may have lost or moved what the window shows
    // (exposed, resized, restored): the next presentation draws it again.
    // Where the X server paints the window black itself, a black window
    // stays black.
    void windowDisturbed() {
        showsBlack_ = showsBlack_ && serverPaintsBlack_;
        sendWhole_ = true;
    }

    void toggleFullscreen();
    bool fullscreen() const;
    // Shows or hides the pointer as the window's mode wants it: until this
    // is called once, the wish is only noted (see cursorPending_).
    void settleCursor();
    ScaleMode scaleMode() const { return scale_; }
    // The time between two refreshes of the display the window is on.
    double refreshSeconds() const;
    // The name of the renderer in use ("software", "opengl", ...), or
    // "window surface".
    const char* rendererName() const;
    // The last presented image as 0x00RRGGBB values, row by row.
    std::vector<uint32_t> readPresented(int& width, int& height) const;
    // The window, for what the backend asks of the window system itself.
    SDL_Window* window() const { return window_; }

private:
    // An image converted to colours, ready to be scaled.
    struct Image {
        int width, height;
        std::vector<uint32_t> pixels;
    };

    bool show(const Image& image, ScaleMode mode);
    // The size of what the window shows; false when it cannot be had.
    bool outputSize(int& width, int& height) const;
    // Draws the changed span of the image and sends it to the display, on
    // the window's surface or through the renderer; false when nothing was
    // presented.
    bool drawOnSurface(const Image& image, const SDL_Rect& target, const SDL_Rect& span);
    bool drawThroughRenderer(const Image& image, const SDL_Rect& target, const SDL_Rect& span);
    bool prepareFrame(const SDL_Rect& target);
    // Whether the next presentation of the image must draw all of it.
    bool drawsWhole(const Image& image, bool reconfigured) const;
    SDL_Rect changedSpan(const Image& image, bool whole);
    void fillBars(const SDL_Rect& target);
    void enterFullscreen();
    void leaveFullscreen();
    // Over the window or not; until settleCursor only noted.
    void showCursor(bool shown);
    bool readSurface(std::vector<uint32_t>& pixels) const;
    // The size a window opens at, for the scale mode and the desktop.
    SDL_Point windowedSize() const;
    void release();

    ScaleMode scale_ = ScaleMode::even;
    // Full screen is asked of the window manager; on an X server without one
    // it is the borderless window over the whole desktop, kept track of here.
    bool askForFullscreen_ = true;
    bool coversDesktop_ = false;
    // Hiding the pointer over the full screen costs a millisecond (the
    // cursor theme is looked up on disk), which the first picture need not
    // wait for: the backend settles it once the window's opening is over.
    bool cursorPending_ = true;
    bool cursorShown_ = true;
    SDL_Window* window_ = nullptr;
    // The scaled picture is written into the window's own surface, and
    // only what changed is sent to the display (after a disturbance, all).
    bool onSurface_ = false;
    bool sendWhole_ = true;
    const void* drawnPixels_ = nullptr;  // the surface memory drawn on last
    bool sentAny_ = false;               // anything sent to the display yet
    SDL_Renderer* renderer_ = nullptr;
    // Through a renderer: what the window shows, scaled by the backend
    // itself to the target size and copied without scaling; only what
    // changed is drawn again.
    SDL_Texture* frame_ = nullptr;
    int frameWidth_ = 0, frameHeight_ = 0;
    // SDL's software renderer keeps the window's picture between
    // presentations, so only the changed part needs copying into it.
    bool keepsWindow_ = false;
    bool windowStale_ = true;
    bool showsBlack_ = false;
    bool serverPaintsBlack_ = false;  // the X server paints what is not drawn black
    SDL_Rect lastOutput_{};
    Scaler scaler_;
    Image picturePixels_;
    Image consolePixels_;
    // What the frame holds, to find what changed.
    const Image* shownImage_ = nullptr;
    std::vector<uint32_t> shownPixels_;
};

}  // namespace volmark
