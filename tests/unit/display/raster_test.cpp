/*
 * Checks the drawing operations on an off-screen page of 320 by 200 bytes, one byte per pixel, and
 * then the copy of a page to the screen. Most tests draw on a new page, measure what was set with
 * coverage() and compare it with a table of expected rectangles. Sprites come from banks built in
 * memory, where two header words, the width times 8 and the height, precede the pixel bytes. The
 * tests count on a new page being all zero, because coverage() takes every other value as drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/raster.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

// Counts the set pixels of a page and their bounding box.
struct Coverage {
    // The starting bounds lie outside the page on the far side, so the first set pixel replaces
    // all four. On an empty page right and bottom stay -1.
    int count = 0, left = 999, top = 999, right = -1, bottom = -1;
};

Coverage coverage(const Page& page) {
    Coverage c;
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) {
            if (page.bytes[y * pageWidth + x] != 0) {
                ++c.count;
                c.left = std::min(c.left, x);
                c.right = std::max(c.right, x);
                c.top = std::min(c.top, y);
                c.bottom = std::max(c.bottom, y);
            }
        }
    }
    return c;
}

// A bank holding one image of the given size whose pixel bytes are 1, 2, 3...
// (wrapping past 255 to 1, so none is transparent).
SpriteBank numberedImage(int width, int height) {
    // Rounds the size up to whole words: a 3x1 image takes (3 + 1) / 2 * 2 = 4 bytes, and the
    // spare byte stays 0.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(width * height + 1) / 2 * 2);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width * height); ++i) {
        bytes[i] = static_cast<uint8_t>(i % 255 + 1);
    }
    SpriteBank bank{static_cast<int16_t>(width * 8), static_cast<int16_t>(height)};
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // The earlier pixel goes into the low byte, so pixels 1 and 2 become the word 0x0201.
        bank.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return bank;
}

TEST(Raster, PixelsOutsideThePageReadZeroAndAreNotWritten) {
    Page page;
    clearPage(page, 9);
    // Comparing whole pages also catches a write that lands elsewhere: without clipping, (320, 0)
    // would be byte 320, which is pixel (0, 1).
    Page before = page;
    for (auto [x, y] : std::vector<std::pair<int16_t, int16_t>>{{-1, 0}, {320, 0}, {0, -1}, {0, 200}}) {
        EXPECT_EQ(getPixel(page, x, y), 0) << x << "," << y;
        putPixel(page, x, y, 3);
    }
    EXPECT_EQ(page.bytes, before.bytes);
    putPixel(page, 319, 199, 4);
    EXPECT_EQ(getPixel(page, 319, 199), 4);
    // 199 * 320 + 319 = 63999, the last byte of the page.
    EXPECT_EQ(page.bytes[63999], 4);
}

TEST(Raster, EveryOperationUsesTheLowEightBitsOfTheColour) {
    Page page;
    SpriteBank bank = numberedImage(2, 2);
    clearPage(page, 256 + 5);
    EXPECT_EQ(page.bytes[123], 5);
    putPixel(page, 1, 1, 256 + 6);
    fillBox(page, 10, 10, 11, 11, 256 + 7);
    vLine(page, 20, 0, 1, 256 + 8);
    putSpriteSolid(page, 30, 0, imageAt(bank, 1), 256 + 9);
    EXPECT_EQ(getPixel(page, 1, 1), 6);
    EXPECT_EQ(getPixel(page, 11, 11), 7);
    EXPECT_EQ(getPixel(page, 20, 1), 8);
    EXPECT_EQ(getPixel(page, 31, 1), 9);
}

struct BoxCase {
    int16_t x1, y1, x2, y2;
    int left, top, right, bottom;  // expected filled rectangle, right < 0 for none
};

TEST(Raster, FillBoxOrdersAndClipsItsCorners) {
    const BoxCase cases[] = {
        {10, 20, 5, 15, 5, 15, 10, 20},
        {5, 15, 10, 20, 5, 15, 10, 20},
        {-5, -5, 5, 5, 0, 0, 5, 5},
        {0, 189, 319, 199, 0, 189, 319, 199},
        {300, 190, 400, 250, 300, 190, 319, 199},
        {-10, 0, -1, 10, 0, 0, -1, 0},
        {320, 0, 330, 10, 0, 0, -1, 0},
        {0, 200, 10, 210, 0, 0, -1, 0},
        {0, -9, 10, -1, 0, 0, -1, 0},
    };
    for (const BoxCase& c : cases) {
        Page page;
        fillBox(page, c.x1, c.y1, c.x2, c.y2, 1);
        Coverage got = coverage(page);
        if (c.right < 0) {
            EXPECT_EQ(got.count, 0) << c.x1 << "," << c.y1;
            continue;
        }
        // A count equal to the area, together with matching bounds, proves the box has no holes.
        // For the corners 300,190 and 400,250 the clipped box has 20 * 10 = 200 pixels.
        EXPECT_EQ(got.count, (c.right - c.left + 1) * (c.bottom - c.top + 1)) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.left, c.left);
        EXPECT_EQ(got.top, c.top);
        EXPECT_EQ(got.right, c.right);
        EXPECT_EQ(got.bottom, c.bottom);
    }
}

TEST(Raster, VLineTakesItsRowsInEitherOrderAndClips) {
    struct Case {
        int16_t x, y1, y2;
        int top, bottom;  // bottom < 0 for nothing drawn
    };
    const Case cases[] = {
        {7, 250, 100, 100, 199}, {7, 100, 250, 100, 199}, {7, 150, -10, 0, 150},
        {0, 5, 5, 5, 5},         {-1, 0, 10, 0, -1},      {320, 0, 10, 0, -1},
        {7, 200, 300, 0, -1},    {7, -5, -1, 0, -1},
    };
    for (const Case& c : cases) {
        Page page;
        vLine(page, c.x, c.y1, c.y2, 1);
        Coverage got = coverage(page);
        if (c.bottom < 0) {
            EXPECT_EQ(got.count, 0) << c.x << ": " << c.y1 << "-" << c.y2;
            continue;
        }
        // Both end rows are drawn, so rows 100 to 199 give 100 pixels.
        EXPECT_EQ(got.count, c.bottom - c.top + 1) << c.y1 << "-" << c.y2;
        EXPECT_EQ(got.left, c.x);
        EXPECT_EQ(got.right, c.x);
        EXPECT_EQ(got.top, c.top);
        EXPECT_EQ(got.bottom, c.bottom);
    }
}

TEST(Raster, PutSpriteClipsAtEveryEdgeShowingTheSamePixels) {
    // The 144 pixels run from 1 to 144 without a repeat, so a pixel taken from the wrong place in
    // the image cannot match by chance.
    SpriteBank bank = numberedImage(9, 16);
    SpriteImage image = imageAt(bank, 1);
    struct Case {
        int16_t x, y;
        // With x = -4 the first four columns fall off the left edge, leaving columns 4 to 8. With
        // x = 315 only 320 - 315 = 5 columns fit.
        int firstColumn, columns, firstRow, rows;  // visible part of the image
    };
    const Case cases[] = {
        {315, 0, 0, 5, 0, 16},  {-4, 0, 4, 5, 0, 16}, {-3, 10, 3, 6, 0, 16},
        {320, 0, 0, 0, 0, 0},   {0, 200, 0, 0, 0, 0}, {0, -16, 0, 0, 0, 0},
        {0, -15, 0, 9, 15, 1},  {0, 190, 0, 9, 0, 10},
    };
    for (const Case& c : cases) {
        Page page;
        putSprite(page, c.x, c.y, image);
        Coverage got = coverage(page);
        // No image pixel is 0, so the count equals the visible area, and any pixel that wrapped
        // round to another row would raise it.
        EXPECT_EQ(got.count, c.columns * c.rows) << c.x << "," << c.y;
        for (int r = 0; r < c.rows; ++r) {
            for (int col = 0; col < c.columns; ++col) {
                int imageColumn = c.firstColumn + col, imageRow = c.firstRow + r;
                int16_t px = static_cast<int16_t>(c.x + imageColumn), py = static_cast<int16_t>(c.y + imageRow);
                ASSERT_EQ(getPixel(page, px, py), spritePixel(image, imageColumn, imageRow))
                    << "image at " << c.x << "," << c.y << " pixel " << imageColumn << "," << imageRow;
            }
        }
    }
}

TEST(Raster, ZeroPixelsAreTransparentAndSolidDrawsTheShape) {
    // 3x1 image: 4, 0, 6 (plus one padding byte).
    SpriteBank bank{24, 1, static_cast<int16_t>(4), static_cast<int16_t>(6)};
    Page page;
    clearPage(page, 9);
    putSprite(page, 0, 0, imageAt(bank, 1));
    EXPECT_EQ(getPixel(page, 0, 0), 4);
    EXPECT_EQ(getPixel(page, 1, 0), 9);
    EXPECT_EQ(getPixel(page, 2, 0), 6);
    // Colour 0 is written like any other here; only the image's own zero pixels leave the page
    // alone.
    putSpriteSolid(page, 0, 1, imageAt(bank, 1), 0);
    EXPECT_EQ(getPixel(page, 0, 1), 0);
    EXPECT_EQ(getPixel(page, 1, 1), 9);
    EXPECT_EQ(getPixel(page, 2, 1), 0);
}

TEST(Raster, SpriteWidthIgnoresTheLowThreeBitsAndZeroSizesDrawNothing) {
    SpriteBank bank = numberedImage(9, 2);
    // 77 is 9 * 8 + 5, and the division by 8 drops the 5. In the same way the width word 7 below
    // gives a width of 0.
    bank[0] = 77;
    EXPECT_EQ(imageAt(bank, 1).width(), 9);
    Page page;
    for (auto [w, h] : std::vector<std::pair<int16_t, int16_t>>{{0, 2}, {7, 2}, {72, 0}, {72, -3}}) {
        bank[0] = w;
        bank[1] = h;
        putSprite(page, 5, 5, imageAt(bank, 1));
        EXPECT_EQ(coverage(page).count, 0) << w << "x" << h;
    }
}

TEST(Raster, SpritePixelReadsInsideTheImageOnly) {
    SpriteBank bank = numberedImage(64, 64);
    SpriteImage image = imageAt(bank, 1);
    // The last pixel has index 4095, and 4095 % 255 + 1 = 16.
    EXPECT_EQ(spritePixel(image, 63, 63), (64 * 64 - 1) % 255 + 1);
    EXPECT_EQ(spritePixel(image, 0, 0), 1);
    // Column 64 must not run on into the next row, whose first pixel is 65.
    EXPECT_EQ(spritePixel(image, 64, 0), 0);
    EXPECT_EQ(spritePixel(image, 0, 64), 0);
    EXPECT_EQ(spritePixel(image, -1, 0), 0);
}

TEST(Raster, ImagesNeverReadPastTheirBank) {
    // The header claims 10x10 but the bank holds only 7 pixel bytes (4 words):
    // drawing shows the held bytes and treats the rest as transparent.
    SpriteBank bank{80, 10, 0x0201, 0x0403, 0x0605, 0x0007};
    SpriteImage image = imageAt(bank, 1);
    Page page;
    putSprite(page, 0, 0, image);
    EXPECT_EQ(coverage(page).count, 7);
    EXPECT_EQ(getPixel(page, 6, 0), 7);
    EXPECT_EQ(spritePixel(image, 9, 9), 0);
    EXPECT_EQ(imageAt(bank, 6).width(), 0);  // position past the bank: empty
    // Positions in a bank count from 1, so 0 names no image and gives an empty one.
    EXPECT_EQ(imageAt(bank, 0).width(), 0);
    putSprite(page, 0, 0, imageAt(bank, 100));
    // The page was not cleared, so these are still the seven pixels of the first drawing.
    EXPECT_EQ(coverage(page).count, 7);
}

class ScreenTest : public testing::GameTest {};

TEST_F(ScreenTest, CopyToScreenShowsThePageWhole) {
    setGraphicsMode();
    EXPECT_TRUE(headless.graphicsMode());
    Page page;
    for (int i = 0; i < pageBytes; ++i) {
        // The pattern wraps at 256 and changes from each byte to the next and from each row to the
        // next, so a copy shifted by one column or one row would not match.
        page.bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 7);
    }
    copyToScreen(page);
    // One copy makes exactly one frame; switching to graphics mode adds none.
    ASSERT_EQ(headless.frames().size(), 1u);
    EXPECT_TRUE(std::equal(page.bytes.begin(), page.bytes.end(), headless.screen().begin()));
    setTextMode();
    EXPECT_FALSE(headless.graphicsMode());
}

}  // namespace
}  // namespace volmark
