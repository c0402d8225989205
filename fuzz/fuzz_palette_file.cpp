// Palette files from disk: any length and any bytes set 256 colours.

#include "display/palette.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace volmark;
    fuzz::runLoader("fuzz.pal", data, size, [] { loadPalette(dataPath + "fuzz.pal"); });
    return 0;
}
