/*
 * Holds the process-wide pointer behind platform(), which aborts while it is null.
 */
#include "platform/platform.hpp"

#include <cstdlib>
#include <cstdio>

namespace volmark {

namespace {
Platform* installed = nullptr;
}

Platform& platform() {
    if (installed == nullptr) {
        std::fputs("volmark: no platform installed\n", stderr);
        std::abort();
    }
    return *installed;
}

// Takes no ownership: the object must outlive its use through platform().
void installPlatform(Platform* implementation) { installed = implementation; }

}  // namespace volmark
