#include "platform/sdl/picture_output.hpp"

#include <cstring>
#include <initializer_list>

namespace volmark {

namespace {

// Under an X server without a GPU the OpenGL renderer runs on a software
// rasteriser (llvmpipe and the like), several times slower than drawing by
// the processor directly.
bool openGlIsEmulated(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int glRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
    if (name == nullptr) {
        return false;
    }
    for (const char* slow : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (std::strstr(name, slow) != nullptr) {
            return true;
        }
    }
    return false;
}

// Whether an accelerated renderer is worth creating on this display.
bool accelerationWorthTrying(const XServerFacts& facts) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 ||
        std::strcmp(driver, "offscreen") == 0) {
        return false;
    }
    return !onX11() || facts.mayAccelerate;
}

SDL_Renderer* hardwareRenderer(SDL_Window* window, const XServerFacts& facts) {
    if (!accelerationWorthTrying(facts)) {
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer != nullptr && openGlIsEmulated(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer;
}

// Whether the window's surface can be drawn on as the scaler writes:
// 0x00RRGGBB pixels. Asking makes the surface (for X, memory shared with
// the server), which the first presentation would make anyway.
bool surfaceTakesPicture(SDL_Window* window) {
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

PictureOutput choosePictureOutput(SDL_Window* window, const XServerFacts& facts) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        return {SDL_CreateRenderer(window, -1, 0), false};
    }
    if (SDL_Renderer* renderer = hardwareRenderer(window, facts)) {
        return {renderer, false};
    }
    if (surfaceTakesPicture(window)) {
        return {nullptr, true};
    }
    return {SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE), false};
}

}  // namespace volmark
