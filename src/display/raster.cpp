#include "display/raster.hpp"

#include <algorithm>
#include <cstring>

#include "platform/platform.hpp"

namespace volmark {

namespace {

// The span between two ends, in either order, clipped to 0 to limit - 1;
// false when none of it lies there.
bool clipSpan(int16_t end1, int16_t end2, int limit, int& low, int& high) {
    low = std::max<int>(std::min(end1, end2), 0);
    high = std::min<int>(std::max(end1, end2), limit - 1);
    return low <= high;
}

bool onPage(int x, int y) { return x >= 0 && x < pageWidth && y >= 0 && y < pageHeight; }

// The part of an image placed at (x, y) that lies on the page, in page and
// image coordinates, clipped once per call.
struct SpriteClip {
    int pageX, pageY;       // first visible page pixel
    int imageX, imageY;     // the image pixel drawn there
    int columns, rows;      // visible size
    int imageWidth;
};

bool clipSprite(int x, int y, const SpriteImage& image, SpriteClip& clip) {
    int width = image.width();
    int height = image.height();
    if (width == 0 || height == 0) {
        return false;
    }
    // Only rows the bank really holds are drawn; bytes past the bank are
    // transparent (a partial last row is drawn by the caller's row limit).
    std::size_t available = image.availablePixelBytes();
    int heldRows = static_cast<int>(std::min<std::size_t>(height, (available + width - 1) / width));
    int left = std::max(x, 0), right = std::min(x + width - 1, pageWidth - 1);
    int top = std::max(y, 0), bottom = std::min(y + heldRows - 1, pageHeight - 1);
    if (left > right || top > bottom) {
        return false;
    }
    clip = {left, top, left - x, top - y, right - left + 1, bottom - top + 1, width};
    return true;
}

// One row of an image onto the page. Written as a select rather than a
// branch, on pointers that do not alias, so the compiler can vectorise it.
template <typename Write>
void drawRow(uint8_t* __restrict to, const uint8_t* __restrict from, int columns, Write write) {
    for (int c = 0; c < columns; ++c) {
        to[c] = from[c] != 0 ? write(from[c]) : to[c];
    }
}

// Copies the visible part row by row; `write` decides what a non-zero image
// byte puts on the page.
template <typename Write>
void drawClipped(Page& page, const SpriteImage& image, const SpriteClip& clip, Write write) {
    const uint8_t* source = image.pixelBytes();
    std::size_t available = image.availablePixelBytes();
    uint8_t* row = page.data() + clip.pageY * pageWidth + clip.pageX;
    for (int r = 0; r < clip.rows; ++r, row += pageWidth) {
        std::size_t start = static_cast<std::size_t>(clip.imageY + r) * clip.imageWidth + clip.imageX;
        if (start >= available) {
            break;
        }
        int columns = static_cast<int>(std::min<std::size_t>(clip.columns, available - start));
        drawRow(row, source + start, columns, write);
    }
}

}  // namespace

void setGraphicsMode() { platform().setGraphicsMode(); }

void setTextMode() { platform().setTextMode(); }

void copyToScreen(const Page& page) { platform().showPage(page.bytes); }

void clearPage(Page& page, int16_t colour) { std::memset(page.data(), low8(colour), pageBytes); }

void putPixel(Page& page, int16_t x, int16_t y, int16_t colour) {
    if (onPage(x, y)) {
        page.bytes[y * pageWidth + x] = low8(colour);
    }
}

uint8_t getPixel(const Page& page, int16_t x, int16_t y) {
    return onPage(x, y) ? page.bytes[y * pageWidth + x] : 0;
}

void fillBox(Page& page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    int top, bottom, left, right;
    if (!clipSpan(y1, y2, pageHeight, top, bottom) || !clipSpan(x1, x2, pageWidth, left, right)) {
        return;
    }
    std::size_t width = static_cast<std::size_t>(right - left + 1);
    uint8_t value = low8(colour);
    uint8_t* row = page.data() + top * pageWidth + left;
    if (width == pageWidth) {
        // Full-width rows follow each other directly: one block.
        std::memset(row, value, width * static_cast<std::size_t>(bottom - top + 1));
        return;
    }
    for (int y = top; y <= bottom; ++y, row += pageWidth) {
        std::memset(row, value, width);
    }
}

void vLine(Page& page, int16_t x, int16_t y1, int16_t y2, int16_t colour) {
    int top, bottom;
    if (x < 0 || x > pageWidth - 1 || !clipSpan(y1, y2, pageHeight, top, bottom)) {
        return;
    }
    uint8_t value = low8(colour);
    uint8_t* pixel = page.data() + top * pageWidth + x;
    for (int y = top; y <= bottom; ++y, pixel += pageWidth) {
        *pixel = value;
    }
}

void putSprite(Page& page, int16_t x, int16_t y, const SpriteImage& image) {
    SpriteClip clip;
    if (clipSprite(x, y, image, clip)) {
        drawClipped(page, image, clip, [](uint8_t pixel) { return pixel; });
    }
}

void putSpriteSolid(Page& page, int16_t x, int16_t y, const SpriteImage& image, int16_t colour) {
    SpriteClip clip;
    uint8_t value = low8(colour);
    if (clipSprite(x, y, image, clip)) {
        drawClipped(page, image, clip, [value](uint8_t) { return value; });
    }
}

uint8_t spritePixel(const SpriteImage& image, int16_t column, int16_t row) {
    int width = image.width();
    if (column < 0 || column >= width || row < 0 || row >= image.height()) {
        return 0;
    }
    return image.pixelByte(static_cast<std::size_t>(row) * width + column);
}

}  // namespace volmark
