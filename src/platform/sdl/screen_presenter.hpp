#pragma once
// The window and what it shows: the 320x200 picture or the 80x25 text
// console, each scaled without blur to the largest 4:3 rectangle that fits,
// with black bars around it.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/picture.hpp"
#include "platform/sdl/display_options.hpp"
#include "platform/sdl/text_console.hpp"

namespace volmark {

// Where a 4:3 picture goes in an output of the given size: as large as fits,
// centred.
SDL_Rect fourByThreeRect(int outputWidth, int outputHeight);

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
    void show(SDL_Texture* texture);
    void enterFullscreen();
    void leaveFullscreen();
    void release();

    ScaleMode scale_ = ScaleMode::even;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* console_ = nullptr;
};

}  // namespace volmark
