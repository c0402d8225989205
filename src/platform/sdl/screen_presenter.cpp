#include "platform/sdl/screen_presenter.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/font.hpp"

namespace volmark {

namespace {

constexpr int consoleWidth = consoleColumns * cellSize;   // 640
constexpr int consoleHeight = consoleRows * cellSize;     // 200
constexpr int windowedWidth = 960;
constexpr int windowedHeight = 720;
constexpr uint32_t consoleInk = 0xAAAAAA;  // light grey, colour 7 of the text modes

[[noreturn]] void failWith(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// Under an X server without a GPU the OpenGL renderer runs on a software
// rasteriser (llvmpipe and the like), several times slower than SDL's own
// software renderer at the same job.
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

// The accelerated renderer when there is real hardware behind it, SDL's
// software renderer otherwise. A renderer named in SDL_RENDER_DRIVER wins.
SDL_Renderer* createRenderer(SDL_Window* window) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        return SDL_CreateRenderer(window, -1, 0);
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer != nullptr && openGlIsEmulated(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

SDL_Texture* createTexture(SDL_Renderer* renderer, int width, int height) {
    // RGB888 matches the usual window format, so the scaling copy converts
    // nothing.
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture == nullptr) {
        failWith("cannot create a texture");
    }
    return texture;
}

}  // namespace

SDL_Rect fourByThreeRect(int outputWidth, int outputHeight) {
    int width = outputWidth;
    int height = outputWidth * 3 / 4;
    if (outputWidth * 3 >= outputHeight * 4) {  // wider than 4:3: bars left and right
        height = outputHeight;
        width = outputHeight * 4 / 3;
    }
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

ScreenPresenter::ScreenPresenter(const DisplayOptions& options) : scale_(options.scale) {
    // Opened borderless over the whole desktop and then made full screen, so
    // the picture covers the screen even where no window manager acts on the
    // full-screen request (a bare X server).
    SDL_Rect desktop{0, 0, windowedWidth, windowedHeight};
    SDL_GetDisplayBounds(0, &desktop);
    window_ = SDL_CreateWindow("Volmark", desktop.x, desktop.y, desktop.w, desktop.h,
                               SDL_WINDOW_BORDERLESS);
    if (window_ == nullptr) {
        failWith("cannot open the window");
    }
    if (options.fullscreen) {
        enterFullscreen();
    } else {
        leaveFullscreen();
    }
    renderer_ = createRenderer(window_);
    if (renderer_ == nullptr) {
        std::string reason = SDL_GetError();
        release();
        throw std::runtime_error("cannot create a renderer: " + reason);
    }
    try {
        picture_ = createTexture(renderer_, pictureWidth, pictureHeight);
        console_ = createTexture(renderer_, consoleWidth, consoleHeight);
    } catch (...) {
        release();
        throw;
    }
}

ScreenPresenter::~ScreenPresenter() { release(); }

void ScreenPresenter::release() {
    if (console_ != nullptr) SDL_DestroyTexture(console_);
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    console_ = picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void ScreenPresenter::presentPicture(PictureView indices,
                                     const std::array<uint32_t, paletteEntries>& colours) {
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &memory, &pitch) != 0) {
        return;  // nothing to show this time; the next presentation tries again
    }
    for (int y = 0; y < pictureHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + y * pitch);
        const uint8_t* source = indices.data() + y * pictureWidth;
        for (int x = 0; x < pictureWidth; ++x) {
            row[x] = colours[source[x]];
        }
    }
    SDL_UnlockTexture(picture_);
    show(picture_);
}

void ScreenPresenter::presentConsole(const TextConsole& console) {
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(console_, nullptr, &memory, &pitch) != 0) {
        return;
    }
    const int rowStride = pitch / static_cast<int>(sizeof(uint32_t));
    for (int row = 0; row < consoleRows; ++row) {
        auto* cell = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) +
                                                 row * cellSize * pitch);
        for (int column = 0; column < consoleColumns; ++column) {
            drawGlyph(console.cell(row, column), cell, rowStride, consoleInk, uint32_t{0});
            cell += cellSize;
        }
    }
    SDL_UnlockTexture(console_);
    show(console_);
}

void ScreenPresenter::show(SDL_Texture* texture) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect target = fourByThreeRect(width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void ScreenPresenter::toggleFullscreen() {
    if (fullscreen()) {
        leaveFullscreen();
    } else {
        enterFullscreen();
    }
}

void ScreenPresenter::enterFullscreen() {
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &desktop) == 0) {
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowResizable(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, desktop.x, desktop.y);
        SDL_SetWindowSize(window_, desktop.w, desktop.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(SDL_DISABLE);
}

void ScreenPresenter::leaveFullscreen() {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowResizable(window_, SDL_TRUE);  // the picture keeps 4:3 in any size
    SDL_SetWindowSize(window_, windowedWidth, windowedHeight);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
}

bool ScreenPresenter::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

double ScreenPresenter::refreshSeconds() const {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    int rate = 60;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30) {
        rate = mode.refresh_rate;
    }
    return 1.0 / rate;
}

const char* ScreenPresenter::rendererName() const {
    static SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "unknown";
}

std::vector<uint32_t> ScreenPresenter::readPresented(int& width, int& height) const {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                             width * 4) != 0) {
        pixels.clear();
        width = height = 0;
    }
    return pixels;
}

}  // namespace volmark
