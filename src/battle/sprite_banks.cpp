#include "battle/sprite_banks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "settings/settings_files.hpp"
#include "shell/shared/fatal.hpp"
#include "shell/shared/file_failure.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr std::size_t headerBytes = 7;

// Stores the data bytes into the bank as little-endian words, whatever the
// machine's byte order.
void storeBytes(const std::vector<char>& bytes, SpriteBank& bank) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned>(static_cast<uint8_t>(bytes[i]));
        auto word = static_cast<unsigned>(static_cast<uint16_t>(bank[i / 2]));
        word |= i % 2 == 0 ? byte : byte << 8;
        bank[i / 2] = static_cast<int16_t>(static_cast<uint16_t>(word));
    }
}

// The size in bytes of the image whose first word is at 1-based position p,
// padded to whole words. Width and height come from signed words, so the size
// may be zero or negative: the walk then stands still or runs backwards, and
// ends at the thousand-image limit or at a position before the bank. A size
// that 16 bits cannot count has no meaning at all, and such a file is refused.
int32_t imageBytes(const SpriteBank& bank, int32_t p, const std::string& file) {
    int32_t width = bank[static_cast<std::size_t>(p) - 1] / 8;  // truncates toward zero
    int32_t height = bank[static_cast<std::size_t>(p)];
    int32_t pixels = height * width;
    if (pixels < INT16_MIN || pixels + 4 > INT16_MAX) {
        stopForFileContents(file, "the image at word " + std::to_string(p) + " is too large", message::badImageFile);
    }
    int32_t size = pixels + 4;
    return size % 2 == 0 ? size : size + 1;  // -5 pads to -4, as 5 pads to 6
}

// The file each of the match's frame indexes was built from, kept with the
// index as it was built, so that a frame missing during play can name its
// file too. An index changed since (or never loaded) names none.
struct IndexSource {
    const FrameIndex* index;
    FrameIndex built;
    std::string file;
};
std::vector<IndexSource> indexSources;

void forgetSource(const FrameIndex& index) {
    std::erase_if(indexSources, [&](const IndexSource& source) { return source.index == &index; });
}

void loadIndexedBank(const std::string& file, SpriteBank& bank, FrameIndex& index) {
    const std::string path = dataPath + file;
    loadBank(path, bank);
    buildFrameIndex(bank, index, path);
    forgetSource(index);
    indexSources.push_back({&index, index, path});
}

std::string sourceOf(const FrameIndex& index) {
    for (const IndexSource& source : indexSources) {
        if (source.index == &index && source.built == index) {
            return source.file;
        }
    }
    return {};
}

}  // namespace

void loadBank(const std::string& name, SpriteBank& bank) {
    std::uintmax_t length = fileLengthOrStop(name);
    // Truncates toward zero, so files of 6 to 8 bytes give 0 words.
    int64_t words = (static_cast<int64_t>(std::min<std::uintmax_t>(length, INT32_MAX)) -
                     static_cast<int64_t>(headerBytes)) / 2;
    if (words < 1 || words > maxBankWords) {
        stopForFileContents(name, words < 1 ? "file too short" : "file too long", message::subscript);
    }
    bank.assign(static_cast<std::size_t>(words), 0);

    InputFile file;
    openOrStop(file, name);
    std::array<char, headerBytes> header{};
    if (file.read(header.data(), header.size()) != header.size()) {
        stopForFileContents(name, "file too short", message::pastEnd);
    }
    auto dataLength = static_cast<std::size_t>(static_cast<uint8_t>(header[5]) |
                                               static_cast<uint8_t>(header[6]) << 8);
    // A length beyond the bank reads only what the bank holds; the bank
    // itself never holds more than the file has after its header.
    std::vector<char> data(std::min(dataLength, bank.size() * 2));
    if (file.read(data.data(), data.size()) != data.size()) {
        // The file shrank since its length was taken.
        stopForFileContents(name, "file too short", message::pastEnd);
    }
    storeBytes(data, bank);
}

void buildFrameIndex(const SpriteBank& bank, FrameIndex& index, const std::string& file) {
    const auto words = static_cast<int32_t>(bank.size());
    std::vector<int16_t> found;
    int32_t p = 1;
    do {
        // The first image's height word must lie in the bank; later images
        // start before the last word, so theirs always does. A walk that ran
        // backwards may have left the bank at its front.
        if (found.size() == maxBankImages || p < 1 || p + 1 > words) {
            stopForFileContents(file,
                          found.size() == maxBankImages ? "more than 1000 images"
                          : p < 1                       ? "its images run back before its start"
                                                        : "file too short for an image",
                          message::subscript);
        }
        found.push_back(static_cast<int16_t>(p));
        p += imageBytes(bank, p, file) / 2;
    } while (p < words);
    index = std::move(found);
}

void loadBanks() {
    FrameIndex gunIndex;
    loadIndexedBank("1.gfx", gunBank, gunIndex);
    for (int k = 0; k < maxPlayers; ++k) {
        players[static_cast<std::size_t>(k)].frame = frameAt(gunIndex, k + 1);
    }
    forgetSource(gunIndex);  // it ends here
    loadIndexedBank("2.gfx", blastBank, blastIndex);
    // Loaded whatever the terrain type, as the tiles may be needed later. The
    // name comes from a settings file, so it may only name a file of the data
    // directory.
    if (!isBareFileName(tileFile)) {
        stopForFileContents(optionsFileName(), "the tile file \"" + shownBytes(tileFile) + "\" is no file of the data folder",
                            message::badTileFileName);
    }
    // No name at all (the options screen found no tile file to offer) opens
    // the data folder itself, which stops with "Path/File access error"; the
    // line then names the setting rather than the folder.
    if (tileFile.empty()) {
        stopForFileContents(optionsFileName(), "no tile file named (is there a *.put file?)", message::accessError);
    }
    loadIndexedBank(tileFile, tileBank, tileIndex);
    loadIndexedBank("3.gfx", markerBank, markerIndex);
    loadBank(dataPath + "4.gfx", aimSprite);
}

void stopForMissingImage(const FrameIndex& index, int k) {
    const std::string held = std::to_string(index.size()) + (index.size() == 1 ? " image" : " images");
    stopForFileContents(sourceOf(index), held + ", no image " + std::to_string(k), message::subscript);
}

int16_t frameAt(const FrameIndex& index, int k) {
    if (k < 1 || static_cast<std::size_t>(k) > index.size()) {
        stopForMissingImage(index, k);
    }
    return index[static_cast<std::size_t>(k) - 1];
}

SpriteImage bankImage(const SpriteBank& bank, const FrameIndex& index, int k) {
    return imageAt(bank, frameAt(index, k));
}

}  // namespace volmark
