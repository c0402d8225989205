#include "platform/sdl/screen_presenter.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/backend/console_picture.hpp"
#include "platform/backend/display_colours.hpp"
#include "platform/sdl/fresh_memory.hpp"
#include "platform/sdl/picture_output.hpp"
#include "platform/sdl/x11_server.hpp"

namespace volmark {

namespace {

[[noreturn]] void failWith(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

bool allBlack(const std::vector<uint32_t>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel == 0; });
}

}  // namespace

ScreenPresenter::ScreenPresenter(const DisplayOptions& options)
    : scale_(options.scale),
      picturePixels_{pictureWidth, pictureHeight, std::vector<uint32_t>(pictureBytes)},
      consolePixels_{consolePictureWidth, consolePictureHeight, std::vector<uint32_t>(consolePicturePixels)} {
    // Opened borderless over the whole desktop and then made full screen, so
    // the picture covers the screen even where no window manager acts on the
    // full-screen request (a bare X server).
    SDL_Rect desktop{0, 0, defaultWindowWidth, defaultWindowHeight};
    SDL_GetDisplayBounds(0, &desktop);
    window_ = SDL_CreateWindow(options.title.c_str(), desktop.x, desktop.y, desktop.w, desktop.h,
                               SDL_WINDOW_BORDERLESS);
    if (window_ == nullptr) {
        failWith("cannot open the window");
    }
    const XServerFacts facts = askXServer(window_);
    askForFullscreen_ = facts.windowManager;
    if (options.fullscreen) {
        enterFullscreen();
    } else {
        leaveFullscreen();
    }
    const PictureOutput output = choosePictureOutput(window_, facts);
    renderer_ = output.renderer;
    onSurface_ = output.surface;
    if (renderer_ == nullptr && !onSurface_) {
        std::string reason = SDL_GetError();
        release();
        throw std::runtime_error("cannot create a renderer: " + reason);
    }
    SDL_RendererInfo info{};
    keepsWindow_ = renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                   std::strcmp(info.name, "software") == 0;
    // Black from the start with nothing presented: the X server paints the
    // window. The first picture that is not black draws all of it, bars
    // and all (the target differs from the none noted here).
    int width = 0, height = 0;
    if (onSurface_ && outputSize(width, height) && paintBlackOnServer(window_)) {
        serverPaintsBlack_ = true;
        showsBlack_ = true;
        lastOutput_ = {width, height, 0, 0};
    }
}

ScreenPresenter::~ScreenPresenter() { release(); }

void ScreenPresenter::release() {
    if (frame_ != nullptr) SDL_DestroyTexture(frame_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    frame_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

bool ScreenPresenter::presentPicture(PictureView indices,
                                     const std::array<uint32_t, paletteEntries>& colours) {
    uint32_t* out = picturePixels_.pixels.data();
    for (std::size_t i = 0; i < pictureBytes; ++i) {
        out[i] = colours[indices[i]];
    }
    return show(picturePixels_, scale_);
}

bool ScreenPresenter::presentConsole(const TextConsole& console) {
    drawConsolePicture(console, std::span<uint32_t, consolePicturePixels>(consolePixels_.pixels),
                       rgb888(consoleInk()), uint32_t{0});
    // Text stays crisp: the even mode's soft edges would only blur it.
    return show(consolePixels_, scale_ == ScaleMode::even ? ScaleMode::sharp : scale_);
}

bool ScreenPresenter::show(const Image& image, ScaleMode mode) {
    int width = 0, height = 0;
    if (!outputSize(width, height)) {
        return false;
    }
    const SDL_Rect target = sdlRect(targetRect(mode, width, height, image.width, image.height));
    const bool newOutput = width != lastOutput_.x || height != lastOutput_.y;
    if (newOutput || target.w != lastOutput_.w || target.h != lastOutput_.h) {
        windowStale_ = true;  // a new size: the window's surface is new too
        lastOutput_ = {width, height, target.w, target.h};
    }
    // A mode switch clears the screen: presenting that over a window that
    // is black already would change nothing, wherever the picture goes in
    // it, and cost a whole presentation.
    if (showsBlack_ && !newOutput && allBlack(image.pixels)) {
        return false;
    }
    if (target.w <= 0 || target.h <= 0 || (!onSurface_ && !prepareFrame(target))) {
        return false;
    }
    const bool reconfigured =
        scaler_.configure(mode, image.width, image.height, target.w, target.h);
    const bool whole = drawsWhole(image, reconfigured);
    const SDL_Rect span = changedSpan(image, whole);
    const bool changed = span.w > 0 && span.h > 0;
    if (!(onSurface_ ? drawOnSurface(image, target, span) : drawThroughRenderer(image, target, span))) {
        if (changed) {
            shownImage_ = nullptr;  // unknown now: all again next time
        }
        return false;
    }
    // Known black only after drawing all of it black (with its black bars);
    // any change since a black window shows something.
    if (whole) {
        showsBlack_ = allBlack(image.pixels);
    } else if (changed) {
        showsBlack_ = false;
    }
    windowStale_ = false;
    return true;
}

void ScreenPresenter::settleCursor() {
    if (cursorPending_) {
        cursorPending_ = false;
        showCursor(cursorShown_);
    }
}

void ScreenPresenter::showCursor(bool shown) {
    cursorShown_ = shown;
    if (!cursorPending_) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

bool ScreenPresenter::outputSize(int& width, int& height) const {
    if (!onSurface_) {
        return SDL_GetRendererOutputSize(renderer_, &width, &height) == 0;
    }
    // Asked for each time: SDL makes the surface anew after a resize.
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return false;
    }
    width = surface->w;
    height = surface->h;
    return true;
}

bool ScreenPresenter::drawOnSurface(const Image& image, const SDL_Rect& target, const SDL_Rect& span) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const bool changed = span.w > 0 && span.h > 0;
    const bool all = windowStale_ || sendWhole_;
    if (surface == nullptr || (!changed && !all)) {
        return false;  // the display shows all of it already
    }
    // A surface just made in shared memory is black throughout: what comes
    // out black needs no writing (the first picture is mostly black, and
    // each page first written costs the system some microseconds).
    const bool fresh = surface->pixels != drawnPixels_ && inSharedMemorySegment(surface->pixels);
    drawnPixels_ = surface->pixels;
    if (windowStale_ && !fresh) {
        fillBars(target);
    }
    std::vector<SDL_Rect> written;
    if (changed) {
        if (SDL_LockSurface(surface) != 0) {
            return false;
        }
        auto* topLeft = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    (target.y + span.y) * surface->pitch +
                                                    (target.x + span.x) * static_cast<int>(sizeof(uint32_t)));
        if (fresh) {
            written = scaler_.scaleOntoBlack(image.pixels.data(), span, topLeft, surface->pitch);
        } else {
            scaler_.scale(image.pixels.data(), span, topLeft, surface->pitch);
        }
        SDL_UnlockSurface(surface);
    }
    sendWhole_ = false;
    const bool first = !sentAny_;
    sentAny_ = true;
    // The window has never been sent anything and the X server paints it
    // black: the rows left black are on screen already, only the others
    // need sending (the server too pays for each page it first reads).
    if (first && fresh && serverPaintsBlack_) {
        for (SDL_Rect& rows : written) {
            rows.x += target.x;
            rows.y += target.y;
        }
        return written.empty() ||
               SDL_UpdateWindowSurfaceRects(window_, written.data(), static_cast<int>(written.size())) == 0;
    }
    if (all) {
        return SDL_UpdateWindowSurface(window_) == 0;
    }
    const SDL_Rect onScreen{target.x + span.x, target.y + span.y, span.w, span.h};
    return SDL_UpdateWindowSurfaceRects(window_, &onScreen, 1) == 0;
}

bool ScreenPresenter::drawThroughRenderer(const Image& image, const SDL_Rect& target, const SDL_Rect& span) {
    const bool changed = span.w > 0 && span.h > 0;
    if (changed) {
        void* memory = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(frame_, &span, &memory, &pitch) != 0) {
            return false;
        }
        scaler_.scale(image.pixels.data(), span, static_cast<uint32_t*>(memory), pitch);
        SDL_UnlockTexture(frame_);
    }
    if (keepsWindow_ && !windowStale_) {
        if (changed) {
            const SDL_Rect onScreen{target.x + span.x, target.y + span.y, span.w, span.h};
            SDL_RenderCopy(renderer_, frame_, &span, &onScreen);
        }
    } else {
        const SDL_Rect whole{0, 0, target.w, target.h};
        SDL_RenderCopy(renderer_, frame_, &whole, &target);
        fillBars(target);
    }
    sendWhole_ = false;
    SDL_RenderPresent(renderer_);
    return true;
}

bool ScreenPresenter::prepareFrame(const SDL_Rect& target) {
    if (target.w <= 0 || target.h <= 0) {
        return false;
    }
    if (frame_ != nullptr && target.w <= frameWidth_ && target.h <= frameHeight_) {
        return true;
    }
    if (frame_ != nullptr) SDL_DestroyTexture(frame_);
    // RGB888 matches the usual window format, so the copy converts nothing.
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               target.w, target.h);
    frameWidth_ = frame_ != nullptr ? target.w : 0;
    frameHeight_ = frame_ != nullptr ? target.h : 0;
    shownImage_ = nullptr;
    windowStale_ = true;
    return frame_ != nullptr;
}

bool ScreenPresenter::drawsWhole(const Image& image, bool reconfigured) const {
    return reconfigured || windowStale_ || shownImage_ != &image ||
           shownPixels_.size() != image.pixels.size();
}

SDL_Rect ScreenPresenter::changedSpan(const Image& image, bool whole) {
    if (whole) {
        shownImage_ = &image;
        shownPixels_ = image.pixels;
        return scaler_.targetSpan(0, 0, image.width - 1, image.height - 1);
    }
    // The box around every pixel that differs from what the frame holds.
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        const uint32_t* now = image.pixels.data() + row;
        uint32_t* was = shownPixels_.data() + row;
        if (std::memcmp(now, was, static_cast<std::size_t>(image.width) * sizeof(uint32_t)) == 0) {
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            if (now[x] != was[x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                was[x] = now[x];
            }
        }
        y0 = std::min(y0, y);
        y1 = y;
    }
    return scaler_.targetSpan(x0, y0, x1, y1);
}

void ScreenPresenter::fillBars(const SDL_Rect& target) {
    // Only around the picture: clearing the whole output first would cost a
    // full-screen fill on every presentation.
    const int width = lastOutput_.x, height = lastOutput_.y;
    const SDL_Rect bars[] = {
        {0, 0, width, target.y},
        {0, target.y + target.h, width, height - target.y - target.h},
        {0, target.y, target.x, target.h},
        {target.x + target.w, target.y, width - target.x - target.w, target.h},
    };
    SDL_Surface* surface = onSurface_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (renderer_ != nullptr) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    }
    for (const SDL_Rect& bar : bars) {
        if (bar.w <= 0 || bar.h <= 0) {
            continue;
        }
        if (surface != nullptr) {
            SDL_FillRect(surface, &bar, 0);
        } else if (renderer_ != nullptr) {
            SDL_RenderFillRect(renderer_, &bar);
        }
    }
}

void ScreenPresenter::toggleFullscreen() {
    showsBlack_ = false;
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
        // A move or a resize waits for the X server to carry it out (some
        // seven round trips each); the window opened over the desktop needs
        // neither.
        SDL_Rect now{};
        SDL_GetWindowPosition(window_, &now.x, &now.y);
        SDL_GetWindowSize(window_, &now.w, &now.h);
        if (now.x != desktop.x || now.y != desktop.y) {
            SDL_SetWindowPosition(window_, desktop.x, desktop.y);
        }
        if (now.w != desktop.w || now.h != desktop.h) {
            SDL_SetWindowSize(window_, desktop.w, desktop.h);
        }
    }
    // With nobody to answer the request, the borderless window over the whole
    // desktop already is the full screen.
    if (askForFullscreen_) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    coversDesktop_ = true;
    showCursor(false);
}

void ScreenPresenter::leaveFullscreen() {
    if (askForFullscreen_) {
        SDL_SetWindowFullscreen(window_, 0);
    }
    coversDesktop_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowResizable(window_, SDL_TRUE);  // the picture keeps 4:3 in any size
    const SDL_Point size = windowedSize();
    SDL_SetWindowSize(window_, size.x, size.y);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    showCursor(true);
}

SDL_Point ScreenPresenter::windowedSize() const {
    // The desktop less its panels, and less the window's frame where the
    // window manager has told it already.
    SDL_Rect usable{0, 0, defaultWindowWidth, defaultWindowHeight};
    SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &usable);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        usable.w -= left + right;
        usable.h -= top + bottom;
    }
    const PageSize size = windowSizeFor(scale_, usable.w, usable.h);
    return {size.width, size.height};
}

bool ScreenPresenter::fullscreen() const {
    if (!askForFullscreen_) {
        return coversDesktop_;
    }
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
    if (onSurface_) {
        return "window surface";
    }
    static SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "unknown";
}

std::vector<uint32_t> ScreenPresenter::readPresented(int& width, int& height) const {
    std::vector<uint32_t> pixels;
    if (!outputSize(width, height)) {
        width = height = 0;
        return pixels;
    }
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool read = onSurface_ ? readSurface(pixels) :
                                   SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                                        width * 4) == 0;
    if (!read) {
        pixels.clear();
        width = height = 0;
    }
    return pixels;
}

bool ScreenPresenter::readSurface(std::vector<uint32_t>& pixels) const {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || SDL_LockSurface(surface) != 0) {
        return false;
    }
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            // The surface's top byte is not part of the colour.
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->w) +
                   static_cast<std::size_t>(x)] = row[x] & 0xFFFFFFu;
        }
    }
    SDL_UnlockSurface(surface);
    return true;
}

}  // namespace volmark
