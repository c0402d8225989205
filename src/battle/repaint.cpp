#include "battle/repaint.hpp"

#include <algorithm>
#include <cstring>

#include "battle/sprite_banks.hpp"
#include "battle/terrain.hpp"
#include "display/raster.hpp"
#include "shell/shared/state.hpp"

// The row kernels below run over whole rows with no branch per pixel, so the
// compiler turns them into vector code. On x86-64 with GNU ifunc support they
// are also built for AVX2, which paints twice the pixels per operation, and
// the loader picks the build the processor can run.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GLIBC__) && (defined(__GNUC__) || defined(__clang__))
#define VOLMARK_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define VOLMARK_ROW_KERNEL
#endif

namespace volmark {

namespace {

// Pixels painted per step of a kernel's inner loop.
constexpr int block = 32;

bool isSky(uint8_t c) { return c != terrain::ground && c != terrain::surface; }

// The value of a pixel of class c: sky for every class but ground and
// surface, which differ from sky by their deltas. Masks and exclusive-ors
// instead of branches, so that a block becomes a few vector operations.
inline uint8_t paintValue(uint8_t c, uint8_t sky, uint8_t groundDelta, uint8_t surfaceDelta) {
    uint8_t isGround = c == terrain::ground ? 0xFF : 0;
    uint8_t isSurface = c == terrain::surface ? 0xFF : 0;
    return static_cast<uint8_t>(sky ^ (isGround & groundDelta) ^ (isSurface & surfaceDelta));
}

// One row of single-colour terrain.
VOLMARK_ROW_KERNEL
void paintColourRow(const uint8_t* __restrict classes, uint8_t* __restrict out, int count, uint8_t sky,
                    uint8_t groundDelta, uint8_t surfaceDelta) {
    int i = 0;
    for (; i + block <= count; i += block) {
        for (int k = 0; k < block; ++k) out[i + k] = paintValue(classes[i + k], sky, groundDelta, surfaceDelta);
    }
    for (; i < count; ++i) out[i] = paintValue(classes[i], sky, groundDelta, surfaceDelta);
}

// One pixel of tiled terrain: the tile pixels are those of its tile column.
inline uint8_t tiledValue(uint8_t c, uint8_t ground, uint8_t sky, uint8_t surface) {
    return paintValue(c, sky, static_cast<uint8_t>(ground ^ sky), static_cast<uint8_t>(surface ^ sky));
}

// One row of tiled terrain starting at page column x; ground and sky are the
// 64 pixels of the tiles' row for this page row. Blocks start at multiples
// of 32 on the page, so each lies within one 64-pixel repeat of the tiles.
VOLMARK_ROW_KERNEL
void paintTiledRow(const uint8_t* __restrict classes, uint8_t* __restrict out, int count, int x,
                   const uint8_t* __restrict ground, const uint8_t* __restrict sky, uint8_t surface) {
    int i = 0;
    for (; i < count && (x + i) % block != 0; ++i) {
        int t = (x + i) & 63;
        out[i] = tiledValue(classes[i], ground[t], sky[t], surface);
    }
    for (; i + block <= count; i += block) {
        int t = (x + i) & 63;
        for (int k = 0; k < block; ++k) out[i + k] = tiledValue(classes[i + k], ground[t + k], sky[t + k], surface);
    }
    for (; i < count; ++i) {
        int t = (x + i) & 63;
        out[i] = tiledValue(classes[i], ground[t], sky[t], surface);
    }
}

// The tiles of tiled terrain: image 1 of tileBank for ground, image 2 for
// sky, read as spritePixel reads them at (x AND 63, y AND 63): 0 where the
// tile has no pixel there or the bank ends.
class Tiles {
public:
    Tiles() : ground_(1), sky_(2), surface_(low8(surfaceColour)) {}

    void paintRow(int y, int left, const uint8_t* classes, uint8_t* out, int count) const {
        if (!ground_.present || !sky_.present) {
            paintRowChecked(y, left, classes, out, count);
            return;
        }
        uint8_t groundCopy[64], skyCopy[64];
        paintTiledRow(classes, out, count, left, ground_.row(y & 63, groundCopy), sky_.row(y & 63, skyCopy), surface_);
    }

private:
    struct Tile {
        bool present = false;  // the tile file holds this image
        const uint8_t* pixels = nullptr;
        std::size_t available = 0;  // pixel bytes the bank holds
        int width = 0, height = 0;

        explicit Tile(int k) {
            if (static_cast<std::size_t>(k) <= tileIndex.size()) {
                present = true;
                SpriteImage image = imageAt(tileBank, tileIndex[static_cast<std::size_t>(k) - 1]);
                pixels = image.pixelBytes();
                available = image.availablePixelBytes();
                width = image.width();
                height = image.height();
            }
        }

        // The 64 pixels of tile row r: read in place from a tile at least 64
        // wide whose row the bank holds, otherwise copied out with 0 where
        // the tile has no pixel.
        const uint8_t* row(int r, uint8_t* copy) const {
            std::size_t start = static_cast<std::size_t>(r) * width;
            if (r < height && width >= 64 && start + 64 <= available) {
                return pixels + start;
            }
            std::memset(copy, 0, 64);
            if (r < height && start < available) {
                std::size_t count = std::min<std::size_t>({static_cast<std::size_t>(width), 64, available - start});
                std::memcpy(copy, pixels + start, count);
            }
            return copy;
        }
    };

    // A tile file with a single image: the first sky pixel painted needs the
    // missing second image and stops the program.
    void paintRowChecked(int y, int left, const uint8_t* classes, uint8_t* out, int count) const {
        uint8_t groundCopy[64], skyCopy[64];
        const uint8_t* ground = ground_.present ? ground_.row(y & 63, groundCopy) : nullptr;
        const uint8_t* sky = sky_.present ? sky_.row(y & 63, skyCopy) : nullptr;
        for (int i = 0; i < count; ++i) {
            uint8_t c = classes[i];
            int column = (left + i) & 63;
            if (c == terrain::surface) {
                out[i] = surface_;
            } else if (c == terrain::ground && ground != nullptr) {
                out[i] = ground[column];
            } else if (isSky(c) && sky != nullptr) {
                out[i] = sky[column];
            } else {
                stopForMissingImage(tileIndex, c == terrain::ground ? 1 : 2);
            }
        }
    }

    Tile ground_, sky_;
    uint8_t surface_;
};

// Calls paintRow(y, classes, out, count) for every row of the rectangle
// (already clipped to the page).
template <typename PaintRow>
void paintRows(int left, int top, int right, int bottom, PaintRow paintRow) {
    for (int y = top; y <= bottom; ++y) {
        int offset = y * pageWidth + left;
        paintRow(y, terrainPage.data() + offset, backPage.data() + offset, right - left + 1);
    }
}

}  // namespace

void repaint(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int left = std::max<int>(x1, 0), right = std::min<int>(x2, pageWidth - 1);
    int top = std::max<int>(y1, 0), bottom = std::min<int>(y2, pageHeight - 1);
    if (left <= right && top <= bottom) {
        if (terrainType == 1) {
            const Tiles tiles;
            paintRows(left, top, right, bottom, [&](int y, const uint8_t* classes, uint8_t* out, int count) {
                tiles.paintRow(y, left, classes, out, count);
            });
        } else {
            uint8_t sky = low8(backgroundColour);
            auto groundDelta = static_cast<uint8_t>(low8(groundColour) ^ sky);
            auto surfaceDelta = static_cast<uint8_t>(low8(surfaceColour) ^ sky);
            paintRows(left, top, right, bottom, [&](int, const uint8_t* classes, uint8_t* out, int count) {
                paintColourRow(classes, out, count, sky, groundDelta, surfaceDelta);
            });
        }
    }
    drawGuns();
}

void drawGuns() {
    int last = highestPlayerIndex();
    for (int i = 0; i <= last; ++i) {
        const Player& gun = players[static_cast<std::size_t>(i)];
        if (gun.alive != 1) {
            continue;
        }
        auto left = static_cast<int16_t>(gun.x - 4);
        auto top = static_cast<int16_t>(gun.y + 1);
        fillBox(terrainPage, left, top, static_cast<int16_t>(gun.x + 4), static_cast<int16_t>(gun.y + 4),
                terrain::gunBox);
        putSprite(backPage, left, top, imageAt(gunBank, gun.frame));
    }
}

}  // namespace volmark
