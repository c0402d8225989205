// Starts a program under the current X display and prints the milliseconds
// from its start to the first moment the screen shows anything but black, by
// reading a band of the root window every 2 ms (the band through the title
// and version line of the game's menu). Polling screenshots with xwd takes
// some 100 ms a shot; this sees the picture within a few milliseconds.
//   first_picture PROGRAM [ARGS...]
// The program is stopped (SIGTERM) once its picture is seen. Status 1 when
// nothing is seen within 5 s, 2 when there is no display.
//
// The program finds the moment of its start in FIRST_PICTURE_START
// (nanoseconds of CLOCK_MONOTONIC), so that a preloaded probe
// (tools/x11/start_split.c) can time its steps from the same instant.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool bandLit(Display* display, Window root, int width, int height) {
    XImage* image = XGetImage(display, root, 0, height / 4, static_cast<unsigned>(width),
                              static_cast<unsigned>(height / 8), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool lit = false;
    for (int y = 0; y < image->height && !lit; y += 2) {
        for (int x = 0; x < image->width && !lit; x += 2) {
            lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_picture PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_picture: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch());
        setenv("FIRST_PICTURE_START", std::to_string(since.count()).c_str(), 1);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 1;
    while (millisecondsSince(start) < 5000) {
        if (bandLit(display, root, width, height)) {
            std::printf("%.0f\n", millisecondsSince(start));
            status = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return status;
}
