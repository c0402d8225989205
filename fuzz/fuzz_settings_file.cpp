// Settings files from disk: every byte sequence reads to values or stops
// with a message, never a crash or a hang.

#include "fuzz_support.hpp"
#include "settings/settings_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace volmark;
    fuzz::runLoader("options.cfg", data, size, [] { loadOptions(); });
    fuzz::runLoader("delay.cfg", data, size, [] {
        const int16_t readMode = 0;
        delayFile(readMode);
    });
    return 0;
}
