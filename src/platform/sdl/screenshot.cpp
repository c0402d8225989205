#include "platform/sdl/screenshot.hpp"

#include <filesystem>
#include <system_error>

#include "platform/backend/console_picture.hpp"
#include "platform/backend/screenshot_name.hpp"
#include "platform/file_services.hpp"
#include "platform/backend/display_colours.hpp"

namespace volmark {

namespace {

// Names taken this many times in one second mean something else is wrong.
constexpr int mostAttempts = 1000;

bool nameTaken(const std::string& path) {
    std::error_code error;
    // A dangling symbolic link counts as taken too: writing would follow it.
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

std::string problemOf(FileError error) {
    switch (error) {
        case FileError::none:
            break;
        case FileError::fileNotFound:
        case FileError::pathNotFound:
            return "the folder is not there";
        case FileError::accessDenied:
            return "access denied";
        case FileError::diskFull:
            return "the disk is full";
    }
    return "cannot write";
}

// The folder as an absolute path, so the player learns where the file went
// whatever folder the game was started from (the installed launcher starts
// it in the player's game folder). As given when the working directory
// cannot be told.
std::string absoluteFolder(const std::string& directory) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(directory.empty() ? "." : directory, error);
    if (error) {
        return directory;
    }
    std::string folder = absolute.lexically_normal().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

}  // namespace

RgbImage pictureImage(PictureView indices, const std::array<uint32_t, paletteEntries>& colours) {
    RgbImage image{pictureWidth, pictureHeight, {}};
    image.pixels.reserve(indices.size());
    for (uint8_t index : indices) {
        image.pixels.push_back(colours[index]);
    }
    return image;
}

RgbImage consoleImage(const TextConsole& console) {
    RgbImage image{consolePictureWidth, consolePictureHeight, std::vector<uint32_t>(consolePicturePixels)};
    drawConsolePicture(console, std::span<uint32_t, consolePicturePixels>(image.pixels), rgb888(consoleInk()),
                       uint32_t{0});
    return image;
}

ScreenshotResult saveScreenshot(const RgbImage& image, const std::string& directory,
                                const std::tm& time) {
    ScreenshotResult result;
    const std::optional<std::string> png = encodePng(image);
    if (!png) {
        result.problem = "the picture could not be encoded";
        return result;
    }
    const std::string folder = absoluteFolder(directory);
    for (int attempt = 1; attempt <= mostAttempts; ++attempt) {
        result.path = folder + screenshotName(time, attempt);
        if (nameTaken(result.path)) {
            continue;
        }
        const FileError error = writeNewFile(result.path, *png);
        if (error == FileError::none) {
            result.saved = true;
            return result;
        }
        // Another program may have taken the name between the look and the
        // write (the write never replaces a file); then try the next name.
        if (!nameTaken(result.path)) {
            result.problem = problemOf(error);
            return result;
        }
    }
    result.problem = "every name for this second is taken";
    return result;
}

}  // namespace volmark
