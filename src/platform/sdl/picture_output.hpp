#pragma once
// Which way the presented picture reaches the window. With real graphics
// hardware behind it, an accelerated renderer; without, the picture is
// written straight into the window's own surface (the memory the window
// system shows, shared with the X server), which SDL's software renderer
// would only have copied it into from a texture of the same size, and only
// the part that changed is sent to the display. SDL's software renderer
// remains for a window surface in another pixel format.

#include <SDL2/SDL.h>

#include "platform/sdl/x11_server.hpp"

namespace volmark {

struct PictureOutput {
    SDL_Renderer* renderer = nullptr;  // null when drawing on the window's surface
    bool surface = false;              // the window's surface, 0x00RRGGBB pixels
};

// A renderer named in SDL_RENDER_DRIVER wins; else the accelerated renderer
// where it runs on hardware, else the window's surface where its pixels are
// 0x00RRGGBB, else SDL's software renderer. Neither a renderer nor the
// surface when nothing could be had (SDL_GetError says why).
PictureOutput choosePictureOutput(SDL_Window* window, const XServerFacts& facts);

}  // namespace volmark
