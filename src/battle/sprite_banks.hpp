#pragma once
// The battle's pictures: image files loaded whole into sprite banks, and the
// frame indexes that say where in a bank each image begins.
//
// An image file is a 7-byte header (id byte, two ignored words, the data
// length L) followed by L bytes of images back to back, each in the
// SpriteImage layout and starting on a word boundary.

#include <string>

#include "display/sprite_image.hpp"

namespace volmark {

// Most images one index holds.
constexpr int maxBankImages = 1000;
// Most words one bank holds.
constexpr int maxBankWords = 32767;

// Replaces the bank with (file length - 7) / 2 zero words and reads the
// header's L data bytes into them, at most as many as the bank holds. Stops
// with "Subscript out of range" when that word count is below 1 or above
// 32767, and with the data file messages when the file cannot be read; each
// stop also says on standard error which file and why.
void loadBank(const std::string& name, SpriteBank& bank);

// Replaces the index with the 1-based word positions of the bank's images,
// each the last one's position plus half its padded size (4 + width x height
// bytes). A negative width or height makes that step zero or negative: the
// walk stands still or goes back, and may record a position more than once.
// Stops with "Subscript out of range" for a bank of one word, for more than
// 1000 images and for a position before the bank's first word, and with "Bad
// image file" for an image whose size does not fit in 16 bits. `file` names
// the file the bank came from, for the line on standard error that says
// which file and why; a bank that came from no file leaves it empty.
void buildFrameIndex(const SpriteBank& bank, FrameIndex& index, const std::string& file = {});

// Loads, for a match: "1.gfx" into gunBank (image k + 1 to the frame of player
// k, six needed), "2.gfx" into blastBank and blastIndex, the tile file into
// tileBank and tileIndex, "3.gfx" into markerBank and markerIndex, "4.gfx"
// into aimSprite. The tile file must be a bare name inside the data directory;
// any other is refused with "Bad tile file name".
void loadBanks();

// Entry k (1-based) of an index; "Subscript out of range" when it has none.
int16_t frameAt(const FrameIndex& index, int k);

// The stop for an image k that the index lacks: "Subscript out of range",
// and, for an index that loadBanks() built from a file and that is unchanged
// since, the line on standard error that names the file.
[[noreturn]] void stopForMissingImage(const FrameIndex& index, int k);

// Image k (1-based) of a bank, found through its index.
SpriteImage bankImage(const SpriteBank& bank, const FrameIndex& index, int k);

}  // namespace volmark
