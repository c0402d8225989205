// The shipped pictures: every image file walks cleanly from its header to its
// end, and each bank holds the images the battle draws, within the rectangles
// the battle repaints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "shipped_data.hpp"

namespace volmark::testing {
namespace {

namespace fs = std::filesystem;

// A fatal ASSERT is not possible in a function that returns a value, so a broken file is only
// noted here. Callers check the number of images before they index into them.
PictureFile shippedPictures(const std::string& name) {
    PictureFile file = readPictureFile(readBytes(shippedDataDir() / name));
    EXPECT_EQ(file.problem, "") << name;
    return file;
}

// The bounding box of an image's non-transparent pixels.
struct Extent {
    // Starts inside out, so the first opaque pixel sets all four sides. An image without one keeps
    // right at -1, which callers test before they trust the sums.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
Extent extentOf(const PictureImage& image) {
    Extent e;
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            if (image.at(c, r)) {
                e.left = std::min(e.left, c), e.right = std::max(e.right, c);
                e.top = std::min(e.top, r), e.bottom = std::max(e.bottom, r);
            }
    return e;
}

// Colour 0 is the transparent one.
int opaqueCount(const PictureImage& image) {
    return int(std::count_if(image.pixels.begin(), image.pixels.end(), [](uint8_t p) { return p != 0; }));
}

TEST(ShippedImages, EveryImageFileWalksExactlyToItsEnd) {
    for (const auto& entry : fs::directory_iterator(shippedDataDir())) {
        const std::string ext = entry.path().extension().string();
        // The comparison is case-sensitive, and the palettes and settings files are passed over.
        if (ext != ".gfx" && ext != ".PUT") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const PictureFile file = readPictureFile(readBytes(entry.path()));
        EXPECT_EQ(file.problem, "");
        EXPECT_FALSE(file.images.empty());
    }
}

TEST(ShippedImages, SixGunsOfNineByFourEachInItsOwnColours) {
    const auto guns = shippedPictures("1.gfx").images;
    ASSERT_EQ(guns.size(), 6u);
    std::vector<std::set<uint8_t>> colours;
    for (const auto& gun : guns) {
        EXPECT_EQ(gun.width, 9);
        EXPECT_EQ(gun.height, 4);
        colours.emplace_back(gun.pixels.begin(), gun.pixels.end());
        // Transparency is not a colour of the gun, so it must count neither as shared nor as its
        // own.
        colours.back().erase(0);
    }
    // What is not shared by every gun is the player's own colour, and no two
    // players share any of it.
    std::set<uint8_t> shared = colours[0];
    // Narrows the first gun's colours to those found in every gun. With {1,2,3} and {1,2,4}, {1,2}
    // remains, leaving 3 and 4 as the guns' own. erase returns the next iterator, so the loop goes
    // on only when nothing was removed.
    for (const auto& set : colours)
        for (auto it = shared.begin(); it != shared.end();) it = set.count(*it) ? std::next(it) : shared.erase(it);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        std::set<uint8_t> own;
        std::set_difference(colours[i].begin(), colours[i].end(), shared.begin(), shared.end(),
                            std::inserter(own, own.end()));
        EXPECT_FALSE(own.empty()) << "gun " << i + 1 << " has no colour of its own";
        // Looking at later guns is enough: a colour held by two guns but not by all is missing
        // from the shared set, so it turns up among the own colours of the earlier one.
        for (std::size_t j = i + 1; j < colours.size(); ++j)
            for (uint8_t c : own) EXPECT_FALSE(colours[j].count(c)) << "guns " << i + 1 << " and " << j + 1 << " share " << int(c);
    }
}

TEST(ShippedImages, BlastGrowsToAFilledDiscThatHoldsEveryFrame) {
    const auto frames = shippedPictures("2.gfx").images;
    ASSERT_EQ(frames.size(), 5u);
    int previous = 0;
    for (const auto& frame : frames) {
        // Drawn at centre - 5 and repainted from centre - 6 to centre + 5.
        EXPECT_LE(frame.width, 11);
        EXPECT_LE(frame.height, 11);
        // Fatal, because pixel (5, 5) is read next.
        ASSERT_GT(frame.width, 5);
        ASSERT_GT(frame.height, 5);
        EXPECT_NE(frame.at(5, 5), 0) << "every frame covers the point of impact";
        // The count starts at 0, so the first frame has to hold something, and each later one must
        // have strictly more opaque pixels.
        EXPECT_GT(opaqueCount(frame), previous) << "the frames grow";
        previous = opaqueCount(frame);
    }
    const auto& full = frames[4];
    ASSERT_EQ(full.width, 11);
    ASSERT_EQ(full.height, 11);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c) {
            // Squared distance from the centre pixel. Up to 25, a radius of 5, the disc must be
            // filled; above 31 it must be clear; between them the rounding of the edge is free. So
            // (8, 1) with 9 + 16 = 25 must be painted, (7, 0) with 4 + 25 = 29 may be, and (9, 1)
            // with 16 + 16 = 32 must not be.
            const int d2 = (c - 5) * (c - 5) + (r - 5) * (r - 5);
            EXPECT_TRUE(d2 > 25 || full.at(c, r) != 0) << "hole in the full blast at " << c << "," << r;
            EXPECT_TRUE(d2 <= 31 || full.at(c, r) == 0) << "the full blast is not round at " << c << "," << r;
        }
    // The crater is the union of all frames: frame 5 must already hold it.
    for (const auto& frame : frames)
        for (int r = 0; r < frame.height; ++r)
            for (int c = 0; c < frame.width; ++c)
                EXPECT_TRUE(frame.at(c, r) == 0 || full.at(c, r) != 0) << "outside the crater: " << c << "," << r;
}

TEST(ShippedImages, TurnMarkerFramesFitAboveTheGunAndBob) {
    const auto frames = shippedPictures("3.gfx").images;
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        // Drawn at (x - 7, y - 16); the game repaints (x - 7, y - 16)-(x + 7, y).
        EXPECT_LE(frames[k].width, 15);
        // The repainted area covers 15 columns, x - 7 to x + 7, and 17 rows, y - 16 to y. A larger
        // frame could leave pixels behind when the marker moves on.
        EXPECT_LE(frames[k].height, 17);
        const Extent e = extentOf(frames[k]);
        ASSERT_GE(e.right, 0) << "empty frame";
        // A sum of 14 puts the middle at column 7, which lands on x when drawn from x - 7. An
        // arrow over columns 4 to 10 passes, one over 4 to 11 does not.
        EXPECT_EQ(e.left + e.right, 14) << "the arrow is centred over the gun's column";
        EXPECT_TRUE(k == 0 || frames[k].pixels != frames[k - 1].pixels) << "consecutive frames differ";
    }
}

TEST(ShippedImages, AimMarkerFitsItsRepaintAndCentresOnItsMiddlePixel) {
    const auto aim = shippedPictures("4.gfx").images;
    // Only the first image is checked; the bank may hold more.
    ASSERT_GE(aim.size(), 1u);
    EXPECT_LE(aim[0].width, 12);
    EXPECT_LE(aim[0].height, 12);
    const Extent e = extentOf(aim[0]);
    ASSERT_GE(e.right, 0) << "empty marker";
    // Left and right adding up to 10 put the middle on column 5, as with columns 2 to 8; the next
    // line asks the same of the rows.
    EXPECT_EQ(e.left + e.right, 10);
    EXPECT_EQ(e.top + e.bottom, 10);
}

TEST(ShippedImages, TileFilesHoldASeamlessGroundAndSkyTile) {
    const auto names = tileFileNames();
    EXPECT_GE(names.size(), 3u);
    const PaletteColours palette = readPaletteColours(shippedDataDir() / "normal.pal");
    // One to eight capitals, digits or underscores before the extension. regex_match has to match
    // the whole name, so nothing may precede or follow.
    const std::regex shortName("[A-Z0-9_]{1,8}\\.PUT");
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_match(name, shortName));
        const auto images = shippedPictures(name).images;
        ASSERT_EQ(images.size(), 2u);
        for (const auto& tile : images) {
            ASSERT_EQ(tile.width, 64);
            ASSERT_EQ(tile.height, 64);
            EXPECT_EQ(opaqueCount(tile), 64 * 64) << "a tile pixel of colour 0 shows as black";
            // Across the wrap (column 63 to 0, row 63 to 0) neighbouring
            // pixels differ no more than neighbours inside the tile do.
            auto lum = [&](int c, int r) { return luminance(palette[tile.at(c & 63, r & 63)]); };
            // The first two add up the 64 steps over each seam, the other two the 64 * 63 steps
            // inside the tile. Index 64 is masked to 0, so lum(64, i) reads the left column again.
            long long across = 0, down = 0, insideAcross = 0, insideDown = 0;
            for (int i = 0; i < 64; ++i) {
                across += std::abs(lum(64, i) - lum(63, i));
                down += std::abs(lum(i, 64) - lum(i, 63));
                for (int j = 0; j < 63; ++j) {
                    insideAcross += std::abs(lum(j + 1, i) - lum(j, i));
                    insideDown += std::abs(lum(i, j + 1) - lum(i, j));
                }
            }
            // The average step over the seam may be at most twice the average inside step plus 50,
            // with both sides multiplied by 64 * 63 to avoid dividing. For an inside average of
            // 10, insideAcross is 40320 and the right side 282240, so across may reach 4480, or 70
            // per row. The fixed 50 leaves room for tiles that are almost flat, where twice the
            // inside step is next to nothing.
            EXPECT_LE(across * 63, 2 * insideAcross + 63 * 64 * 50) << "seam between right and left edge";
            EXPECT_LE(down * 63, 2 * insideDown + 63 * 64 * 50) << "seam between bottom and top edge";
        }
    }
}

}  // namespace
}  // namespace volmark::testing
