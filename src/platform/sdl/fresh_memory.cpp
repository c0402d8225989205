#include "platform/sdl/fresh_memory.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace volmark {

bool inSharedMemorySegment(const void* address) {
#ifdef __linux__
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        return false;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool shared = false;
    // Each line: "start-end perms offset dev inode   pathname"; a segment's
    // pathname is "/SYSV" and its key in hexadecimal.
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long start = 0, end = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2) {
            continue;
        }
        if (at >= start && at < end) {
            shared = pathAt > 0 && std::strncmp(line + pathAt, "/SYSV", 5) == 0;
            break;
        }
    }
    std::fclose(maps);
    return shared;
#else
    (void)address;
    return false;
#endif
}

}  // namespace volmark
