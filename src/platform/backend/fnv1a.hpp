#pragma once
// FNV-1a 64: a quick digest to recognise the same bytes again (the scripted
// backend's frames, a replay's frames, console lines and data files). Not a
// check against tampering; each step is a bijection of the state, so inputs
// of one length that differ in one place always differ in digest.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace volmark {

constexpr uint64_t fnvOffset = 14695981039346656037ull;
constexpr uint64_t fnvPrime = 1099511628211ull;

// One step: `value` (a byte, or a wider word for a faster digest) mixed in.
constexpr uint64_t fnv1aStep(uint64_t hash, uint64_t value) { return (hash ^ value) * fnvPrime; }

// The digest of the bytes, continued from `hash` so that several blocks make
// one digest.
constexpr uint64_t fnv1a(const uint8_t* bytes, std::size_t count, uint64_t hash = fnvOffset) {
    for (std::size_t i = 0; i < count; ++i) hash = fnv1aStep(hash, bytes[i]);
    return hash;
}

inline uint64_t fnv1a(std::string_view bytes, uint64_t hash = fnvOffset) {
    return fnv1a(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), hash);
}

}  // namespace volmark
