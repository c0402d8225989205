#pragma once
// What the backend asks of an X server itself, through the X library: SDL
// reaches the server for the window, but tells nothing of direct rendering
// or a window manager, and has no way to set the server's lock keys.
//
// Built without the X library (for another window system), and on any
// window system that is not X, each call answers that it cannot tell or
// could not act.

#include <SDL2/SDL.h>

namespace volmark {

// Whether SDL runs on an X server.
bool onX11();

// What the X server the window is on offers, asked on SDL's own connection
// once the window exists (two round trips; a connection of its own would
// cost some ten more before the first picture), before the window is made
// full screen and its renderer chosen.
//  - Direct rendering: a server without DRI3, DRI2 or NV-GLX (Xvfb, Xvnc,
//    most remote displays) only offers OpenGL drawn by the processor, and
//    merely trying it loads the rasteriser: some 70 MB and a few hundred
//    milliseconds, for a renderer that would be thrown away.
//  - A window manager (one announces itself in _NET_SUPPORTING_WM_CHECK on
//    the root window). Without one nobody answers a full-screen request, and
//    SDL waits 100 ms for the answer each time.
// Where it cannot tell (not on X), both are taken as there.
struct XServerFacts {
    bool mayAccelerate = true;
    bool windowManager = true;
};
XServerFacts askXServer(SDL_Window* window);

// Has the X server itself keep the window black wherever nothing has been
// drawn (its background), painting it at once and at every exposure, with
// nothing sent from the program; returns false where it cannot (not on X).
// For a window whose pixels are the screen's own (0x00RRGGBB, black 0).
bool paintBlackOnServer(SDL_Window* window);

// Toggles the X server's Caps Lock and Num Lock (KMOD_CAPS and KMOD_NUM
// among the toggles) once each, as one more press of each key would, on the
// server the window is on; returns the toggles it could not make: all of
// them away from X, Num Lock where no modifier is bound to it. Scroll Lock
// is never made: under X it has no state of its own (no modifier is bound
// to it, and the server keeps no flag for it).
SDL_Keymod toggleServerLocks(SDL_Window* window, SDL_Keymod toggles);

// SDL wakes a wait for events by sending its window a message over a
// connection of its own. When the key that ends the program arrives during
// such a wait, that message may still be on its way as the window is
// destroyed, and the server, which orders the requests of two connections
// as it pleases, may take the destruction first. The error that comes back
// (BadWindow for a SendEvent) means only that a message found its window
// gone, but the X library's default handler would end the program with
// status 1 after it had ended well. passOverLateWakeUps() installs a handler
// that passes over exactly that error and hands every other one to the
// handler it replaces. It is installed before SDL starts its video, so that
// SDL's own handler (which puts the display modes back, then calls the one
// it found) chains to it, and so does whatever SDL puts back when it quits.
bool isLateWakeUp(int errorCode, int requestCode);
void passOverLateWakeUps();

}  // namespace volmark
