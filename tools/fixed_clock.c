/* A clock of day that stands still, preloaded into the desktop program by
 * tools/measure_web.sh: CLOCK_REALTIME reads VOLMARK_FIXED_CLOCK (seconds
 * since the epoch, e.g. 1766318400.25) whenever it is asked, every other
 * clock runs as usual. The game seeds its random draws from the time of day,
 * so a desktop session started under it meets the same landscape as a
 * browser session whose clock is held at the same instant, and the same shot
 * can be timed in both. Never linked into the game. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stdlib.h>
#include <time.h>

int clock_gettime(clockid_t clock, struct timespec* at) {
    static int (*real)(clockid_t, struct timespec*);
    const char* fixed = getenv("VOLMARK_FIXED_CLOCK");
    if (clock == CLOCK_REALTIME && fixed != NULL) {
        /* To the microsecond, as a browser's clock in milliseconds reads it. */
        long long microseconds = llround(strtod(fixed, NULL) * 1e6);
        at->tv_sec = (time_t)(microseconds / 1000000);
        at->tv_nsec = (long)(microseconds % 1000000) * 1000;
        return 0;
    }
    if (real == NULL) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    return real(clock, at);
}
