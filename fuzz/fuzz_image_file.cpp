// Image files from disk: loading, indexing and drawing every image found must
// stay inside the bank whatever the header and the sizes say.

#include "battle/sprite_banks.hpp"
#include "display/raster.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace volmark;
    fuzz::runLoader("fuzz.gfx", data, size, [] {
        SpriteBank bank{0};
        FrameIndex index{0};
        loadBank(dataPath + "fuzz.gfx", bank);
        buildFrameIndex(bank, index);
        Page page;
        for (int16_t position : index) {
            SpriteImage image = imageAt(bank, position);
            putSprite(page, -3, 190, image);
            putSpriteSolid(page, 300, -2, image, 5);
            spritePixel(image, 63, 63);
        }
    });
    return 0;
}
