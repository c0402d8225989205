#include "platform/sdl/x11_server.hpp"

#include <cstring>
#include <initializer_list>

#if defined(VOLMARK_WITH_X11)
#include <SDL2/SDL_syswm.h>
#endif

#if defined(VOLMARK_WITH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>
#define VOLMARK_SPEAKS_X11 1
#endif

namespace volmark {

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

#if defined(VOLMARK_SPEAKS_X11)

namespace {

XErrorHandler replacedHandler = nullptr;

int passOverLateWakeUp(Display* display, XErrorEvent* error) {
    if (isLateWakeUp(error->error_code, error->request_code)) {
        return 0;
    }
    return replacedHandler != nullptr ? replacedHandler(display, error) : 0;
}

// SDL's connection to the X server the window is on, and the window there;
// a null display away from X.
struct X11Window {
    Display* display = nullptr;
    Window window = None;
};

X11Window sdlX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return {};
    }
    return {info.info.x11.display, info.info.x11.window};
}

Display* sdlDisplay(SDL_Window* window) { return sdlX11Window(window).display; }

// Whether the server offers direct rendering: one round trip for the names
// of all its extensions, where asking for each would take one apiece.
bool offersDirectRendering(Display* display) {
    int count = 0;
    char** names = XListExtensions(display, &count);
    bool direct = false;
    for (int i = 0; i < count && !direct; ++i) {
        for (const char* wanted : {"DRI3", "DRI2", "NV-GLX"}) {
            direct = direct || std::strcmp(names[i], wanted) == 0;
        }
    }
    if (names != nullptr) {
        XFreeExtensionList(names);
    }
    return direct;
}

}  // namespace

bool isLateWakeUp(int errorCode, int requestCode) {
    return errorCode == BadWindow && requestCode == X_SendEvent;
}

void passOverLateWakeUps() {
    const XErrorHandler current = XSetErrorHandler(passOverLateWakeUp);
    if (current != passOverLateWakeUp) {
        replacedHandler = current;
    }
}

XServerFacts askXServer(SDL_Window* window) {
    XServerFacts facts;
    Display* display = sdlDisplay(window);
    if (display == nullptr) {
        return facts;  // cannot tell: let SDL itself find out
    }
    facts.mayAccelerate = offersDirectRendering(display);
    // SDL has asked for this atom already, so the X library knows it without
    // asking the server again.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True /* only if it exists */);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    facts.windowManager = check != None &&
                          XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                             AnyPropertyType, &type, &format, &items, &after,
                                             &data) == Success &&
                          items > 0;
    if (data != nullptr) {
        XFree(data);
    }
    return facts;
}

bool paintBlackOnServer(SDL_Window* window) {
    const X11Window x11 = sdlX11Window(window);
    if (x11.display == nullptr) {
        return false;
    }
    XSetWindowBackground(x11.display, x11.window, BlackPixel(x11.display, DefaultScreen(x11.display)));
    XClearWindow(x11.display, x11.window);
    XFlush(x11.display);
    return true;
}

SDL_Keymod toggleServerLocks(SDL_Window* window, SDL_Keymod toggles) {
    // SDL's own connection, from SDL's own thread: the request goes in line
    // with everything SDL itself sends.
    Display* display = sdlDisplay(window);
    if (display == nullptr) {
        return toggles;
    }
    unsigned int mask = 0;
    unsigned int left = toggles;
    const struct {
        SDL_Keymod lock;
        KeySym key;
    } locks[] = {{KMOD_CAPS, XK_Caps_Lock}, {KMOD_NUM, XK_Num_Lock}};
    for (const auto& lock : locks) {
        if ((toggles & lock.lock) == 0) {
            continue;
        }
        // The modifier the server's keymap binds to the lock (Lock for Caps
        // Lock, usually Mod2 for Num Lock).
        const unsigned int modifier = XkbKeysymToModifiers(display, lock.key);
        if (modifier != 0) {
            mask |= modifier;
            left &= ~static_cast<unsigned int>(lock.lock);
        }
    }
    if (mask == 0) {
        return toggles;
    }
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success ||
        XkbLockModifiers(display, XkbUseCoreKbd, mask, (state.locked_mods ^ mask) & mask) != True) {
        return toggles;
    }
    // Applied before the next key is typed, and before a program that ends
    // now closes the connection.
    XSync(display, False);
    return static_cast<SDL_Keymod>(left);
}

#else

XServerFacts askXServer(SDL_Window*) { return {}; }

bool paintBlackOnServer(SDL_Window*) { return false; }

SDL_Keymod toggleServerLocks(SDL_Window*, SDL_Keymod toggles) { return toggles; }

bool isLateWakeUp(int, int) { return false; }

void passOverLateWakeUps() {}

#endif

}  // namespace volmark
