#pragma once
// Bytes from the system's secure random source (getrandom, which reads the
// same pool as /dev/urandom), for the relay's room codes. Throws
// std::runtime_error when the system gives none: a code must never come
// from anything weaker.

#include <cstdint>
#include <array>

namespace volmark::network {

std::array<uint8_t, 8> secureRandom64();

}  // namespace volmark::network
