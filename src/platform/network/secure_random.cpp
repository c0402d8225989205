/*
 * Fills eight bytes from getrandom, asking again for the rest after a short answer or an
 * interrupting signal; any other failure throws, so no caller sees a partly filled array.
 */
#include "platform/network/secure_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace volmark::network {

std::array<uint8_t, 8> secureRandom64() {
    std::array<uint8_t, 8> bytes{};
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + have, bytes.size() - have, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error(std::string("no secure random bytes: ") + std::strerror(errno));
        have += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace volmark::network
