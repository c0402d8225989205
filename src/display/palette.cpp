#include "display/palette.hpp"

#include <array>

#include "platform/platform.hpp"
#include "shell/shared/file_failure.hpp"

namespace volmark {

void loadPalette(const std::string& name) {
    InputFile file;
    openOrStop(file, name);
    // A short file leaves the missing bytes 0, so the entries it does not
    // cover become black; bytes past the first 1024 are never read.
    std::array<char, 1024> entries{};
    file.read(entries.data(), entries.size());
    for (int i = 0; i < 256; ++i) {
        const auto* entry = reinterpret_cast<const uint8_t*>(entries.data() + 4 * i);
        // Taken as a signed 32-bit value and split by truncating division,
        // an entry whose fourth byte is below 128 gives exactly its first
        // three bytes. For a fourth byte of 128 or more that split would give
        // components unrelated to the bytes, so the bytes are used as they
        // stand there too; the display keeps their low 6 bits.
        platform().setPaletteEntry(static_cast<uint8_t>(i), entry[0], entry[1], entry[2]);
    }
}

}  // namespace volmark
