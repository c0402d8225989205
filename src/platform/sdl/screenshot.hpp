#pragma once
// Screenshots: what the window shows, at the game's own resolution and in
// its exact colours, saved as a PNG file under a name made from the date and
// time. The picture is 320x200, one pixel per display memory byte through
// the colour table; the text console 640x200, its 80x25 cells of 8x8 dots
// drawn light grey on black as the window shows them.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/picture.hpp"
#include "platform/png/png_writer.hpp"
#include "platform/backend/text_console.hpp"

namespace volmark {

// The picture: each palette index turned into its 0x00RRGGBB colour.
RgbImage pictureImage(PictureView indices, const std::array<uint32_t, paletteEntries>& colours);

// The text console: every cell's glyph, light grey dots on black.
RgbImage consoleImage(const TextConsole& console);

struct ScreenshotResult {
    bool saved = false;
    std::string path;     // the file written, or the one that failed, as an absolute path
    std::string problem;  // why not, when not saved
};

// Writes the image as a PNG into `directory` (which ends in '/') under the
// first name for `time` (screenshot_name.hpp) that no file has yet; a file already there is never
// replaced. On failure nothing is left behind.
ScreenshotResult saveScreenshot(const RgbImage& image, const std::string& directory,
                                const std::tm& time);

}  // namespace volmark
