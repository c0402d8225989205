#pragma once
// Pieces of C++20 that the game uses and that the standard library shipped
// with this emscripten lacks, given to every unit of the browser build by
// -include. Each is defined only where the library has no own, so a newer
// emscripten uses its own and this file can go.

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
// The compiler's own bit cast: the same object representation, read as To.
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
