/*
 * Turns test images into the word layout of the game's image banks and loads them, with scripted
 * draws and gun positions, into the game's shared state. bankWords() is the common step:
 * imageFile() puts a header before its words, and the gun and blast setups copy them into the
 * banks and record where each image starts, counting from 1.
 */
#include "battle/battle_support.hpp"

#include <memory>
#include <stdexcept>

#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace volmark::testing {

TestImage TestImage::solid(int width, int height, uint8_t colour) {
    return of(width, height, [colour](int, int) { return colour; });
}

// A 5 by 3 image becomes 10 words: width * 8, height, then 15 pixel bytes padded to 16, two to a
// word with the first in the low byte.
std::vector<int16_t> bankWords(const std::vector<TestImage>& images) {
    std::vector<int16_t> words;
    for (const TestImage& image : images) {
        words.push_back(static_cast<int16_t>(image.width * 8));
        words.push_back(static_cast<int16_t>(image.height));
        std::vector<uint8_t> bytes = image.pixels;
        if (bytes.size() % 2 != 0) bytes.push_back(0xEE);  // padding, never drawn
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            words.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
        }
    }
    return words;
}

std::string imageFile(const std::vector<int16_t>& words, int dataLength) {
    // A negative dataLength means the true length; any other value goes into the header as given,
    // even if it disagrees with the words.
    std::size_t length = dataLength < 0 ? words.size() * 2 : static_cast<std::size_t>(dataLength);
    std::string file = {'\xFD', '\x00', '\xA0', '\x00', '\x00'};
    file += static_cast<char>(length & 0xFF);
    file += static_cast<char>(length >> 8 & 0xFF);
    for (int16_t word : words) {
        file += static_cast<char>(word & 0xFF);
        file += static_cast<char>(word >> 8 & 0xFF);
    }
    return file;
}

std::string imageFile(const std::vector<TestImage>& images) { return imageFile(bankWords(images)); }

void BattleTest::SetUp() {
    GameTest::SetUp();
    delayScale = 0;  // every pause is one iteration
}

void BattleTest::scriptDraws(std::vector<float> draws) {
    // Refills the deque that the installed source shares, so drawsLeft() sees each draw taken and
    // leftovers from an earlier script are dropped.
    draws_->assign(draws.begin(), draws.end());
    setRandomSource([queue = draws_]() {
        if (queue->empty()) {
            // Thrown, not just reported: a placement fed endless equal draws
            // would never finish.
            throw std::runtime_error("more draws than scripted");
        }
        float r = queue->front();
        queue->pop_front();
        return r;
    });
}

void BattleTest::useGunImages() {
    std::vector<TestImage> guns;
    for (int k = 0; k < maxPlayers; ++k) guns.push_back(TestImage::solid(9, 4, static_cast<uint8_t>(60 + k)));
    std::vector<int16_t> words = bankWords(guns);
    gunBank.assign(words.begin(), words.end());
    // Each 9 by 4 gun takes 2 header words and 36 / 2 = 18 pixel words, so guns start at 1, 21, 41
    // and so on. A new size needs a new 18.
    for (int k = 0; k < maxPlayers; ++k) players[k].frame = static_cast<int16_t>(1 + k * (2 + 18));
}

void BattleTest::useBlastFrames(const std::vector<TestImage>& frames) {
    std::vector<int16_t> words = bankWords(frames);
    blastBank.assign(words.begin(), words.end());
    blastIndex.clear();
    int16_t position = 1;
    for (const TestImage& frame : frames) {
        blastIndex.push_back(position);
        // Rounds odd pixel counts up to a whole word: an 11 by 11 frame takes 2 + 61 words, so the
        // second starts at 64.
        position = static_cast<int16_t>(position + 2 + (frame.width * frame.height + 1) / 2);
    }
}

void BattleTest::standGun(int k, int16_t x, int16_t y) {
    players[k].x = x;
    players[k].y = y;
    players[k].alive = 1;
}

// The half aims at the middle of the column's interval, so float rounding cannot tip the floor
// into a neighbour: x = 100 gives 91.5 / 300, and floor(91.5) + 9 is 100.
float drawForColumn(int x) { return (static_cast<float>(x - 9) + 0.5f) / 300.0f; }

}  // namespace volmark::testing
