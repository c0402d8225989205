/* Where the desktop program's start goes, preloaded into it by
 * tools/measure_first_picture.sh: each call below is passed on unchanged and
 * its beginning and end are written, in milliseconds since the program's
 * start, to the file VOLMARK_SPLIT_LOG names, one line each:
 *   NAME BEGIN END
 * The start is FIRST_PICTURE_START (nanoseconds of CLOCK_MONOTONIC, set by
 * tools/x11/first_picture just before its exec), so the times line up with
 * the moment first_picture sees the picture. "libraries" is the moment this
 * probe's constructor runs: every library is loaded and relocated by then.
 * The calls are the steps of a start: SDL's video and its subsystems, the X
 * connections and input method it opens, the window, the renderer and its
 * textures or the window's surface, each presentation (through a renderer
 * or of the surface), and the data files read. Never linked into the
 * game. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static FILE* logFile;
static long long startNs = -1;

static double now(void) {
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    return ((long long)at.tv_sec * 1000000000LL + at.tv_nsec - startNs) / 1e6;
}

static void note(const char* name, double begin, double end) {
    if (logFile != NULL) {
        fprintf(logFile, "%s %.2f %.2f\n", name, begin, end);
        fflush(logFile);
    }
}

__attribute__((constructor)) static void opened(void) {
    const char* start = getenv("FIRST_PICTURE_START");
    const char* path = getenv("VOLMARK_SPLIT_LOG");
    if (start == NULL || path == NULL) return;
    startNs = atoll(start);
    logFile = fopen(path, "a");
    const double at = now();
    note("libraries", at, at);
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

/* TIMED(type, name, (parameters), (arguments), label): a wrapper that times
 * the real call and notes it under label. */
#define TIMED(type, name, parameters, arguments, label)          \
    type name parameters {                                       \
        static type(*real) parameters;                           \
        if (real == NULL) real = (type(*) parameters)next(#name); \
        const double begin = now();                              \
        type result = real arguments;                            \
        note(label, begin, now());                               \
        return result;                                           \
    }
#define TIMED_VOID(name, parameters, arguments, label)           \
    void name parameters {                                       \
        static void(*real) parameters;                           \
        if (real == NULL) real = (void(*) parameters)next(#name); \
        const double begin = now();                              \
        real arguments;                                          \
        note(label, begin, now());                               \
    }

typedef struct Opaque Opaque;

TIMED(int, SDL_Init, (uint32_t flags), (flags), "SDL_Init")
TIMED(void*, XOpenDisplay, (const char* name), (name), "XOpenDisplay")
TIMED(void*, XOpenIM, (void* display, void* database, char* name, char* classname),
      (display, database, name, classname), "XOpenIM")
TIMED(Opaque*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, uint32_t flags),
      (title, x, y, w, h, flags), "SDL_CreateWindow")
TIMED(Opaque*, SDL_CreateRenderer, (Opaque* window, int index, uint32_t flags), (window, index, flags),
      "SDL_CreateRenderer")
TIMED(Opaque*, SDL_CreateTexture, (Opaque* renderer, uint32_t format, int access, int w, int h),
      (renderer, format, access, w, h), "SDL_CreateTexture")
TIMED(int, SDL_UpdateWindowSurface, (Opaque* window), (window), "SDL_UpdateWindowSurface")
TIMED(int, SDL_UpdateWindowSurfaceRects, (Opaque* window, const void* rects, int count),
      (window, rects, count), "SDL_UpdateWindowSurfaceRects")
TIMED_VOID(SDL_RenderPresent, (Opaque* renderer), (renderer), "SDL_RenderPresent")

/* SDL_GetWindowSurface only when it made a surface: asked for again, it
 * hands back the one it has. */
Opaque* SDL_GetWindowSurface(Opaque* window) {
    static Opaque* (*real)(Opaque*);
    static Opaque* last;
    if (real == NULL) real = (Opaque * (*)(Opaque*)) next("SDL_GetWindowSurface");
    const double begin = now();
    Opaque* result = real(window);
    if (result != last) note("SDL_GetWindowSurface(new)", begin, now());
    last = result;
    return result;
}

/* SDL_InitSubSystem under the subsystem's name. */
int SDL_InitSubSystem(uint32_t flags) {
    static int (*real)(uint32_t);
    if (real == NULL) real = (int (*)(uint32_t))next("SDL_InitSubSystem");
    const double begin = now();
    const int result = real(flags);
    char label[64];
    snprintf(label, sizeof label, "SDL_InitSubSystem(0x%x)", flags);
    note(label, begin, now());
    return result;
}

/* Files opened below a data/ folder: the game's own reading. */
FILE* fopen(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (real == NULL) real = (FILE * (*)(const char*, const char*)) next("fopen");
    const double begin = now();
    FILE* result = real(path, mode);
    const char* data = strstr(path, "data/");
    if (data != NULL) {
        char label[256];
        snprintf(label, sizeof label, "fopen(%s)", data);
        note(label, begin, now());
    }
    return result;
}
