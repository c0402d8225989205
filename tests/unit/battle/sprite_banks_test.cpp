#include "battle/sprite_banks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/battle_support.hpp"
#include "display/raster.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/state.hpp"

namespace volmark {
namespace {

using testing::bankWords;
using testing::imageFile;
using testing::TestImage;

class SpriteBanksTest : public testing::BattleTest {
protected:
    std::string inData(const std::string& name) const { return dataPath + name; }

    SpriteBank loaded(const std::string& bytes) {
        writeDataFile("test.gfx", bytes);
        SpriteBank bank{42, 42, 42};
        loadBank(inData("test.gfx"), bank);
        return bank;
    }

    // Every file a match loads, each with distinct images.
    void writeMatchFiles(int gunImages = 8) {
        std::vector<TestImage> guns;
        for (int k = 0; k < gunImages; ++k) guns.push_back(TestImage::solid(1 + k, 3, static_cast<uint8_t>(k + 1)));
        writeDataFile("1.gfx", imageFile(guns));
        std::vector<TestImage> blasts;
        for (int k = 0; k < 5; ++k) blasts.push_back(TestImage::solid(11, 11, static_cast<uint8_t>(200 + k)));
        writeDataFile("2.gfx", imageFile(blasts));
        writeDataFile("ground.put", imageFile({TestImage::solid(64, 64, 20), TestImage::solid(64, 64, 30)}));
        std::vector<TestImage> markers;
        for (int k = 0; k < 4; ++k) markers.push_back(TestImage::solid(15, 10, static_cast<uint8_t>(100 + k)));
        writeDataFile("3.gfx", imageFile(markers));
        writeDataFile("4.gfx", imageFile({TestImage::solid(12, 12, 9)}));
        tileFile = "ground.put";
    }
};

TEST_F(SpriteBanksTest, LoadKeepsExactlyTheDataWords) {
    std::vector<int16_t> words{0x0108, 0x0002, 0x0A0B, -2};
    EXPECT_EQ(loaded(imageFile(words)), SpriteBank(words.begin(), words.end()));
    // One byte past 7 + L is never read.
    EXPECT_EQ(loaded(imageFile(words) + "Z"), SpriteBank(words.begin(), words.end()));
    // A shorter L leaves the rest of the bank zero; an odd L fills half a word.
    EXPECT_EQ(loaded(imageFile(words, 4)), (SpriteBank{0x0108, 0x0002, 0, 0}));
    EXPECT_EQ(loaded(imageFile(words, 5)), (SpriteBank{0x0108, 0x0002, 0x000B, 0}));
    // L beyond the file: the bank is sized from the file and holds only that.
    EXPECT_EQ(loaded(imageFile(words, 60000)), SpriteBank(words.begin(), words.end()));
}

TEST_F(SpriteBanksTest, LoadStopsOnFilesWithoutWordsOrTooBig) {
    for (std::size_t length : {0, 5, 6, 7, 8}) {
        writeDataFile("short.gfx", std::string(length, '\0'));
        expectStop([&] { loadBank(inData("short.gfx"), gunBank); }, message::subscript);
    }
    writeDataFile("nine.gfx", std::string(9, '\0'));  // the smallest bank: one word
    loadBank(inData("nine.gfx"), gunBank);
    EXPECT_EQ(gunBank.size(), 1u);
    // 32767 words is the most a bank holds.
    writeDataFile("big.gfx", std::string(7 + 2 * 32767 + 1, '\0'));
    loadBank(inData("big.gfx"), gunBank);
    EXPECT_EQ(gunBank.size(), 32767u);
    writeDataFile("huge.gfx", std::string(7 + 2 * 32768, '\0'));
    expectStop([&] { loadBank(inData("huge.gfx"), gunBank); }, message::subscript);
    expectStop([&] { loadBank(inData("missing.gfx"), gunBank); }, message::fileNotFound);
}

TEST_F(SpriteBanksTest, IndexRecordsWhereEachImageBegins) {
    // 3 by 3 takes 14 bytes (13 rounded up): the next image starts 7 words on.
    SpriteBank bank = bankWords({TestImage::solid(3, 3, 1), TestImage::solid(2, 1, 2), TestImage::solid(0, 0, 0),
                                 TestImage::solid(5, 1, 3)});
    FrameIndex index{9, 9};
    buildFrameIndex(bank, index);
    EXPECT_EQ(index, (FrameIndex{1, 8, 11, 13}));
    buildFrameIndex(bankWords({TestImage::solid(4, 4, 1)}), index);
    EXPECT_EQ(index, FrameIndex{1});
    // An image is never recorded at the bank's last word.
    buildFrameIndex(SpriteBank{8, 1, 5, 0}, index);
    EXPECT_EQ(index, FrameIndex{1});
    // An image running past the end of the bank is recorded, and drawing it
    // uses only what the bank holds.
    SpriteBank cut{8 * 4, 4, 0x0102, 0x0304};
    buildFrameIndex(cut, index);
    EXPECT_EQ(index, FrameIndex{1});
    Page page;
    putSprite(page, 0, 0, imageAt(cut, 1));
    EXPECT_EQ(getPixel(page, 3, 0), 3);  // bytes 2, 1, 4, 3
    EXPECT_EQ(getPixel(page, 0, 1), 0);
}

TEST_F(SpriteBanksTest, IndexHoldsAtMostAThousandImages) {
    SpriteBank bank(2 * 1000, 0);  // 1000 empty images of two words each
    FrameIndex index;
    buildFrameIndex(bank, index);
    ASSERT_EQ(index.size(), 1000u);
    EXPECT_EQ(index.back(), 1999);
    bank.push_back(0);
    bank.push_back(0);
    expectStop([&] { buildFrameIndex(bank, index); }, message::subscript);
}

TEST_F(SpriteBanksTest, IndexStopsOnMalformedImages) {
    const std::pair<const char*, SpriteBank> cases[] = {
        {"a bank of one word", {8}},
        {"size 32768 after 16-bit overflow", {8, 32764, 0}},
        {"size wraps negative", {8 * 200, 200, 0}},
        {"size wraps to zero", {16, 32766, 0}},
        {"negative size beyond 16 bits", {-8 * 200, 200, 0}},
        {"negative height beyond 16 bits", {8 * 200, -200, 0}},
        {"one below the smallest product", {-8 * 4096, 9, 0}},
        {"overflow in a later image", {8, 1, 0, 8 * 182, 182, 0}},
    };
    for (const auto& testCase : cases) {
        const SpriteBank& bank = testCase.second;
        SCOPED_TRACE(testCase.first);
        FrameIndex index;
        expectStop([&] { buildFrameIndex(bank, index); },
                   bank.size() == 1 ? message::subscript : message::badImageFile);
    }
    // The largest image: 4 + width * height is 32767.
    FrameIndex index;
    buildFrameIndex(SpriteBank{8, 32763, 0}, index);
    EXPECT_EQ(index, FrameIndex{1});
}

// Widths and heights are signed: an image of 4 + width * height bytes below
// 4 moves the walk back, one of 0 leaves it where it is. Such a walk goes on
// as long as it stays inside the bank and below a thousand images.
TEST_F(SpriteBanksTest, IndexWalksBackwardsAndStandsStillAsTheSizesSay) {
    const std::pair<const char*, std::pair<SpriteBank, FrameIndex>> walks[] = {
        // Width 2, height 4 (12 bytes) to word 7; width -1, height 10 (-6
        // bytes) back to word 4, inside the first image; from there 12 bytes
        // to word 10, the bank's last: done.
        {"back into an image, then on", {{16, 4, 0x0101, 16, 4, 0x0101, -8, 10, 0, 0}, {1, 7, 4}}},
        {"negative width, height 0: 4 bytes", {{-16, 0, 8, 1, 5, 0}, {1, 3}}},
        {"width 0, negative height: 4 bytes", {{0, -5, 8, 1, 0}, {1, 3}}},
        {"a width word of -7 is width 0", {{-7, 9, 0, 0}, {1, 3}}},
        // -1 x 7 + 4 = -3 bytes, padded to -2: one word back.
        {"odd negative size", {{8, 1, 0, 8, 1, 0, -8, 7, 0, 0}, {1, 4, 7, 6, 8}}},
    };
    for (const auto& [name, walk] : walks) {
        SCOPED_TRACE(name);
        FrameIndex index;
        buildFrameIndex(walk.first, index);
        EXPECT_EQ(index, walk.second);
    }

    const std::pair<const char*, SpriteBank> endless[] = {
        {"width -1, height 4: 0 bytes", {-8, 4, 0}},
        {"width 2, height -2: 0 bytes", {16, -2, 0}},
        {"-1 x 5 + 4 = -1 bytes, padded to 0", {8, 1, 0, -8, 5, 0}},
        {"two images stepping to each other", {8, 2, 0, -8, 10, 0}},
    };
    for (const auto& [name, bank] : endless) {
        SCOPED_TRACE(name);
        FrameIndex index;
        expectStop([&] { buildFrameIndex(bank, index); }, message::subscript);  // the 1001st image
    }

    const std::pair<const char*, SpriteBank> outOfTheFront[] = {
        {"width -2, height 3: to word 0", {-16, 3, 0}},
        {"a later image: 4 words back from word 4", {8, 1, 0, -8 * 3, 4, 0}},
        {"far back", {-8 * 100, 100, 0, 0}},
        {"the smallest product 16 bits hold, -32768", {-8 * 4096, 8, 0}},
    };
    for (const auto& [name, bank] : outOfTheFront) {
        SCOPED_TRACE(name);
        FrameIndex index;
        expectStop([&] { buildFrameIndex(bank, index); }, message::subscript);
    }
}

// Whatever a walk records, drawing any of its images reads only what the bank
// holds and writes only the page, at every edge of the page (the sanitizer
// build runs this).
TEST_F(SpriteBanksTest, ImagesOfAnyWalkDrawInsideTheBankAndThePage) {
    const SpriteBank banks[] = {
        {8 * 3, 3, 0x0201, 0x0403, 0x0605, 0x0807, 0x0009},  // 3 by 3: odd, padded
        {16, 4, 0x0101, 16, 4, 0x0101, -8, 10, 0, 0},     // the backwards walk
        {8 * 5, 3, 0x0101, 0x0101},                        // odd, cut short by the bank
        {-8, 1, 8 * 7, 1, 0x0101},                         // a width word of -8 draws 8191 wide
    };
    const std::pair<int16_t, int16_t> places[] = {{0, 0}, {-2, -1}, {318, 198}, {319, 199}, {-32768, 32767}};
    for (const SpriteBank& bank : banks) {
        FrameIndex index;
        buildFrameIndex(bank, index);
        for (int16_t position : index) {
            SpriteImage image = imageAt(bank, position);
            Page page;
            for (const auto& [x, y] : places) {
                putSprite(page, x, y, image);
                putSpriteSolid(page, x, y, image, 300);
            }
            for (int16_t row : {-1, 0, 2, 3, 9}) {
                for (int16_t column : {-1, 0, 2, 7, 8190, 8191}) {
                    int16_t pixel = spritePixel(image, column, row);
                    if (column >= image.width() || row >= image.height() || column < 0 || row < 0) {
                        EXPECT_EQ(pixel, 0);
                    }
                }
            }
            // Drawn at the corner, the page shows the image's own pixels
            // (0 lets the page through); drawn far off, nothing at all.
            Page corner;
            putSprite(corner, 0, 0, image);
            const int rows = std::min<int>(image.height(), pageHeight);
            const int columns = std::min<int>(image.width(), pageWidth);
            for (int16_t row = 0; row < rows; ++row) {
                for (int16_t column = 0; column < columns; ++column) {
                    const auto pixel = static_cast<uint8_t>(spritePixel(image, column, row));
                    if (pixel != 0) {
                        ASSERT_EQ(getPixel(corner, column, row), pixel) << "at " << column << "," << row;
                    }
                }
            }
            Page away;
            putSprite(away, -32768, 32767, image);
            putSpriteSolid(away, -32768, 32767, image, 300);
            EXPECT_EQ(away.bytes, Page{}.bytes);
        }
    }
    // The 3 by 3 image's ninth pixel is its last; the padding byte is none.
    SpriteBank odd = banks[0];
    Page page;
    putSprite(page, 0, 0, imageAt(odd, 1));
    EXPECT_EQ(getPixel(page, 2, 2), 9);
    EXPECT_EQ(getPixel(page, 3, 2), 0);
    EXPECT_EQ(spritePixel(imageAt(odd, 1), 2, 2), 9);
}

TEST_F(SpriteBanksTest, MatchLoadsEveryBankAndTheGunFrames) {
    writeMatchFiles();
    terrainType = 0;
    loadBanks();
    // Gun image k + 1 (width k + 1, height 3) takes 2 + ceil(3 (k + 1) / 2)
    // words.
    const int16_t frames[] = {1, 5, 10, 17, 25, 35};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(players[k].frame, frames[k]);
        EXPECT_EQ(imageAt(gunBank, players[k].frame).width(), k + 1);
    }
    EXPECT_EQ(blastIndex.size(), 5u);
    EXPECT_EQ(spritePixel(bankImage(blastBank, blastIndex, 5), 10, 10), 204);
    EXPECT_EQ(tileIndex, (FrameIndex{1, 2 + 2048 + 1}));
    EXPECT_EQ(markerIndex.size(), 4u);
    EXPECT_EQ(spritePixel(imageAt(aimSprite, 1), 11, 11), 9);
}

TEST_F(SpriteBanksTest, MatchStopsOnMissingImages) {
    writeMatchFiles(5);
    expectStop([] { loadBanks(); }, message::subscript);
    writeMatchFiles();
    std::filesystem::remove(dataDir() / "ground.put");
    terrainType = 0;  // the tile file is needed all the same
    expectStop([] { loadBanks(); }, message::fileNotFound);
    writeMatchFiles();
    std::filesystem::remove(dataDir() / "4.gfx");
    expectStop([] { loadBanks(); }, message::fileNotFound);
}

TEST_F(SpriteBanksTest, TileFileMustBeABareNameInTheDataDirectory) {
    writeMatchFiles();
    std::filesystem::create_directory(dataDir() / "sub");
    writeDataFile("sub/x.put", imageFile({TestImage::solid(64, 64, 1), TestImage::solid(64, 64, 2)}));
    const char* refused[] = {"sub/x.put", "sub\\x.put", "../data/ground.put", "..", ".", "C:ground.put",
                             "/etc/passwd"};
    for (const char* name : refused) {
        tileFile = name;
        expectStop([] { loadBanks(); }, message::badTileFileName);
    }
    tileFile = std::string("ground.put\0/x", 13);
    expectStop([] { loadBanks(); }, message::badTileFileName);
    // An empty name opens the data directory itself, which is no file.
    tileFile = "";
    expectStop([] { loadBanks(); }, message::accessError);
    tileFile = "odd..name.put";  // dots inside a bare name are fine
    writeDataFile("odd..name.put", imageFile({TestImage::solid(64, 64, 1), TestImage::solid(64, 64, 2)}));
    loadBanks();
    EXPECT_EQ(tileIndex.size(), 2u);
}

}  // namespace
}  // namespace volmark
