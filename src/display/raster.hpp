#pragma once
// The drawing operations on pages. Every coordinate is clipped silently; reads
// outside a page or image give 0. Colours use their low 8 bits.

#include <cstdint>

#include "display/page.hpp"
#include "display/sprite_image.hpp"

namespace volmark {

// The byte a colour value gives a pixel: its low 8 bits.
constexpr uint8_t low8(int16_t colour) { return static_cast<uint8_t>(colour & 0xFF); }

void setGraphicsMode();
void setTextMode();
void copyToScreen(const Page& page);
void clearPage(Page& page, int16_t colour);
void putPixel(Page& page, int16_t x, int16_t y, int16_t colour);
uint8_t getPixel(const Page& page, int16_t x, int16_t y);
void fillBox(Page& page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void vLine(Page& page, int16_t x, int16_t y1, int16_t y2, int16_t colour);
void putSprite(Page& page, int16_t x, int16_t y, const SpriteImage& image);
void putSpriteSolid(Page& page, int16_t x, int16_t y, const SpriteImage& image, int16_t colour);
uint8_t spritePixel(const SpriteImage& image, int16_t column, int16_t row);

}  // namespace volmark
