#pragma once
// A fresh battle for each test: the game fixture plus builders for images,
// banks and image files, scripted draws, and the check that an action ends
// the program through the fatal stop with a given message.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/keyboard.hpp"
#include "display/sprite_image.hpp"
#include "support/game_fixture.hpp"

namespace volmark::testing {

// One image: its size and its pixel bytes, row by row.
struct TestImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    // An image of one colour.
    static TestImage solid(int width, int height, uint8_t colour);
    // An image whose pixel (column, row) is f(column, row).
    template <typename F>
    static TestImage of(int width, int height, F f) {
        TestImage image{width, height, {}};
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) image.pixels.push_back(static_cast<uint8_t>(f(c, r)));
        return image;
    }
};

// The images back to back as bank words, each padded to a whole word.
std::vector<int16_t> bankWords(const std::vector<TestImage>& images);
// An image file: the 7-byte header with data length L, then the data bytes.
std::string imageFile(const std::vector<int16_t>& words, int dataLength = -1);
std::string imageFile(const std::vector<TestImage>& images);

class BattleTest : public GameTest {
protected:
    void SetUp() override;

    // Runs the action with a key press scripted for "Hit any key", and
    // expects it to show exactly the message and end with status 1.
    template <typename Action>
    void expectStop(Action action, std::string_view text) {
        std::size_t before = headless.errorLines().size();
        headless.pressAt(headless.now() + 1'000'000, static_cast<uint8_t>(scan::space));
        EXPECT_EQ(exitStatusOf(action), 1) << text;
        const auto& lines = headless.errorLines();
        ASSERT_EQ(lines.size(), before + 2) << text;
        EXPECT_EQ(lines[before], text);
        EXPECT_EQ(lines[before + 1], "Hit any key to return to system");
    }

    // The draws the next randomDraw() calls return, in order; running past
    // them fails the test.
    void scriptDraws(std::vector<float> draws);
    std::size_t drawsLeft() const { return draws_->size(); }

    // Gun k (0 to 5) drawn as a solid 9 by 4 image of colour 60 + k.
    void useGunImages();
    // Blast frames 1 to 5 from the given images.
    void useBlastFrames(const std::vector<TestImage>& frames);
    // A living gun for player k at (x, y).
    void standGun(int k, int16_t x, int16_t y);

private:
    std::shared_ptr<std::deque<float>> draws_ = std::make_shared<std::deque<float>>();
};

// The draw that places a gun at column x: floor(r * 300) + 9 = x.
float drawForColumn(int x);

}  // namespace volmark::testing
