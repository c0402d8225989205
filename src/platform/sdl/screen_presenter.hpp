#pragma once
// The window and what it shows: the 320x200 picture or the 80x25 text
// console, each scaled to a 4:3 rectangle as the scale mode says (see
// scaling.hpp), with black bars around it.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/picture.hpp"
#include "platform/sdl/display_options.hpp"
#include "platform/sdl/scaling.hpp"
#include "platform/sdl/text_console.hpp"

namespace volmark {

class ScreenPresenter {
public:
    // Opens the window (full screen on the desktop unless the options say
    // otherwise) and its renderer; throws std::runtime_error with SDL's
    // reason when it cannot.
    explicit ScreenPresenter(const DisplayOptions& options = {});
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    // Converts the palette indices through the colour table and presents.
    void presentPicture(PictureView indices, const std::array<uint32_t, paletteEntries>& colours);
    // Draws the console's characters, light grey on black, and presents.
    void presentConsole(const TextConsole& console);

    void toggleFullscreen();
    bool fullscreen() const;
    ScaleMode scaleMode() const { return scale_; }
    // The time between two refreshes of the display the window is on.
    double refreshSeconds() const;
    // The name of the renderer in use ("software", "opengl", ...).
    const char* rendererName() const;
    // The last presented image as 0x00RRGGBB values, row by row.
    std::vector<uint32_t> readPresented(int& width, int& height) const;

private:
    // An image converted to colours, ready to be scaled.
    struct Image {
        int width, height;
        std::vector<uint32_t> pixels;
    };

    void show(SDL_Texture* texture, const Image& image);
    bool showEven(const Image& image, const SDL_Rect& target);
    void fillBars(int outputWidth, int outputHeight, const SDL_Rect& target);
    void enterFullscreen();
    void leaveFullscreen();
    void release();

    ScaleMode scale_ = ScaleMode::even;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* console_ = nullptr;
    // The even mode draws at the target size itself: this texture is that
    // size, copied without scaling.
    SDL_Texture* even_ = nullptr;
    int evenWidth_ = 0, evenHeight_ = 0;
    EvenScaler scaler_;
    Image picturePixels_;
    Image consolePixels_;
};

}  // namespace volmark
