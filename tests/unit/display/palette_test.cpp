/*
 * Writes small palette files into the test's data directory, loads them and compares the resulting
 * display palette entry by entry. A file is a run of four-byte entries, of which the first three
 * bytes give red, green and blue in the range 0 to 63. The last two tests load files that cannot
 * be opened and check the exit status and the first error line instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/palette.hpp"
#include "support/game_fixture.hpp"

namespace volmark {
namespace {

class PaletteTest : public testing::GameTest {
protected:
    void load(const std::string& bytes) {
        writeDataFile("test.pal", bytes);
        loadPalette(dataPath + "test.pal");
    }
    Rgb6 entry(int i) const { return headless.palette()[static_cast<std::size_t>(i)]; }
};

TEST_F(PaletteTest, EntriesSetRedGreenBlueFromTheirFirstThreeBytes) {
    std::string bytes(1024, '\0');
    bytes.replace(0, 4, std::string("\x3F\x00\x00\x00", 4));
    bytes.replace(4, 4, std::string("\x00\x3F\x00\x00", 4));
    bytes.replace(8, 4, std::string("\x00\x00\x3F\x00", 4));
    bytes.replace(12, 4, std::string("\x01\x02\x03\x05", 4));   // fourth byte ignored
    bytes.replace(16, 4, std::string("\x04\x05\x06\x80", 4));   // fourth byte >= 128
    // Taken modulo 64, 0x41 (65) becomes 1, while 0x7F (127) and 0xFF (255) both become 63.
    bytes.replace(20, 4, std::string("\x41\x7F\xFF\x00", 4));   // components modulo 64
    load(bytes);
    EXPECT_EQ(entry(0), (Rgb6{63, 0, 0}));
    EXPECT_EQ(entry(1), (Rgb6{0, 63, 0}));
    EXPECT_EQ(entry(2), (Rgb6{0, 0, 63}));
    EXPECT_EQ(entry(3), (Rgb6{1, 2, 3}));
    EXPECT_EQ(entry(4), (Rgb6{4, 5, 6}));
    EXPECT_EQ(entry(5), (Rgb6{1, 63, 63}));
    EXPECT_EQ(entry(255), (Rgb6{0, 0, 0}));
}

TEST_F(PaletteTest, AShortFileLeavesTheRestBlack) {
    // Fills the palette with a colour other than black first, so that the black checked below can
    // only come from the load.
    for (int i = 0; i < 256; ++i) {
        headless.setPaletteEntry(static_cast<uint8_t>(i), 9, 9, 9);
    }
    // Ten bytes make two whole entries and two bytes of a third, whose missing blue counts as 0.
    load(std::string("\x01\x02\x03\x00\x04\x05\x06\x00\x07\x08", 10));
    EXPECT_EQ(entry(0), (Rgb6{1, 2, 3}));
    EXPECT_EQ(entry(1), (Rgb6{4, 5, 6}));
    EXPECT_EQ(entry(2), (Rgb6{7, 8, 0}));
    for (int i = 3; i < 256; ++i) {
        ASSERT_EQ(entry(i), (Rgb6{0, 0, 0})) << i;
    }
}

TEST_F(PaletteTest, BytesPastTheFirst1024AreIgnored) {
    std::string bytes(1024, '\x02');
    for (int i = 3; i < 1024; i += 4) bytes[static_cast<std::size_t>(i)] = 0;
    // The extra bytes are 63, so they would show in entry 255 if they overwrote it, where 2 is
    // expected.
    load(bytes + std::string(100, '\x3F'));
    EXPECT_EQ(entry(255), (Rgb6{2, 2, 2}));
}

TEST_F(PaletteTest, AMissingFileStopsWithFileNotFoundAndCreatesNothing) {
    headless.pressAt(1000, 57);
    EXPECT_EQ(exitStatusOf([&] { loadPalette(dataPath + "missing.pal"); }), 1);
    // Stops the test here if there is no line, since front() on an empty list is undefined.
    ASSERT_FALSE(headless.errorLines().empty());
    EXPECT_EQ(headless.errorLines().front(), "File not found");
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "missing.pal"));
}

TEST_F(PaletteTest, AMissingDirectoryStopsWithPathNotFound) {
    headless.pressAt(1000, 57);
    EXPECT_EQ(exitStatusOf([&] { loadPalette(dataPath + "nowhere/normal.pal"); }), 1);
    ASSERT_FALSE(headless.errorLines().empty());
    EXPECT_EQ(headless.errorLines().front(), "Path not found");
}

}  // namespace
}  // namespace volmark
