#include "platform/sdl/message_box.hpp"

#include <SDL2/SDL.h>

namespace volmark {

bool showErrorBox(const std::string& title, const std::string& text) {
    // No parent window: the game's is gone by now, and a full-screen one
    // would have hidden the box.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace volmark
