// F12 screenshots: the PNG file decoded again and compared pixel by pixel
// with the display memory and colour table (graphics mode) or the console's
// cells (text mode); taken names skipped; and F12 kept from the game.

#include "platform/sdl/screenshot.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "display/keyboard.hpp"
#include "platform/font.hpp"
#include "platform/backend/display_colours.hpp"
#include "sdl_backend.hpp"
#include "pushed_events.hpp"

namespace volmark {
namespace {

namespace fs = std::filesystem;

// A PNG file read back as 0x00RRGGBB pixels.
RgbImage readPng(const fs::path& path) {
    // The zeroed struct with its version set is what libpng's simplified reader requires before
    // the first call. On failure this records a test failure and returns an image without pixels,
    // so the caller's comparisons fail as well.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    RgbImage image;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    // The format has to be set after the header is read and before the buffer is sized, because
    // PNG_IMAGE_SIZE works from width, height and format. RGB takes three bytes a pixel, so a 2x1
    // image needs 6.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // Bytes 12 34 56 become 0x123456. The bound `at + 2` keeps the loop off an empty buffer, where
    // `size() - 2` would wrap around.
    for (std::size_t at = 0; at + 2 < bytes.size(); at += 3) {
        image.pixels.push_back(uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 |
                               bytes[at + 2]);
    }
    return image;
}

// Directory order is unspecified, so the tests use only the number of files found. Subfolders are
// not searched.
std::vector<fs::path> pngFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") found.push_back(entry.path());
    }
    return found;
}

// A file that cannot be opened gives an empty string, not an error.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder of its own for each test.
class ScreenshotFolder : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time out of
        // each other's folders.
        folder = fs::temp_directory_path() /
                 ("volmark-screenshot-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an aborted run with the same process id would hold names already taken
        // and upset the file counts.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

std::tm timeOf(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST_F(ScreenshotFolder, TakenNamesAreSkippedAndNeverReplaced) {
    const std::tm time = timeOf(2026, 12, 21, 13, 45, 2);
    // The temporary stream closes at the end of the statement, so "mine" is on disk before the
    // screenshot is saved.
    std::ofstream(folder / "volmark-20261221-134502.png") << "mine";
    // A link to nowhere counts as taken: writing through it would create its target.
    fs::create_symlink(folder / "elsewhere.png", folder / "volmark-20261221-134502-2.png");
    const RgbImage image{2, 1, {0x123456, 0xFFFFFF}};

    // The folder goes in with its trailing slash, and the expected path is that text followed
    // directly by the file name.
    const ScreenshotResult result = saveScreenshot(image, folder.string() + "/", time);
    ASSERT_TRUE(result.saved) << result.problem;
    EXPECT_EQ(result.path, folder.string() + "/volmark-20261221-134502-3.png");
    EXPECT_EQ(contentsOf(folder / "volmark-20261221-134502.png"), "mine");
    EXPECT_FALSE(fs::exists(folder / "elsewhere.png"));
    const RgbImage read = readPng(result.path);
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 1);
    EXPECT_EQ(read.pixels, image.pixels);

    // The same second again: the first call has now taken -3, so the search must go on to -4.
    const ScreenshotResult next = saveScreenshot(image, folder.string() + "/", time);
    EXPECT_EQ(next.path, folder.string() + "/volmark-20261221-134502-4.png");
}

TEST_F(ScreenshotFolder, AMissingFolderIsReportedAndLeavesNothing) {
    const ScreenshotResult result = saveScreenshot(RgbImage{1, 1, {0}}, (folder / "gone/").string(),
                                                   timeOf(2026, 1, 1, 0, 0, 0));
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.problem.empty());
    // An empty parent shows that the failed save neither created "gone" nor left a partial file
    // beside it.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(PngWriter, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
    // Four pixels are needed and three given. The 0x0 image below has a matching count, yet must
    // be refused too.
    EXPECT_FALSE(encodePng(RgbImage{2, 2, {0, 0, 0}}));
    EXPECT_FALSE(encodePng(RgbImage{0, 0, {}}));
}

// F12 through the real backend, in a working directory of the test's own.
class F12Test : public ScreenshotFolder {
protected:
    // The base class has to create the folder before it can become the working directory, and the
    // video driver has to be in the environment before the backend is built.
    void SetUp() override {
        ScreenshotFolder::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        before = fs::current_path();
        fs::current_path(folder);
        backend = std::make_unique<SdlBackend>(DisplayOptions{false, ScaleMode::sharp});
        // pushed::Later relies on SDL_AddTimer, which needs the timer subsystem running.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
        installPlatform(backend.get());
    }
    // Undoes SetUp in reverse. The installed platform is a raw pointer, so it is cleared before
    // the backend it points to is destroyed, and the working directory moves away before its
    // folder is deleted. Some tests never install the keyboard or have already removed it, so
    // removeKeyboard also runs with none installed.
    void TearDown() override {
        removeKeyboard();
        installPlatform(nullptr);
        backend.reset();
        fs::current_path(before);
        ScreenshotFolder::TearDown();
    }

    // Presses and releases F12; returns the one new screenshot, read back.
    RgbImage pressF12() {
        // Counting first lets a test take several screenshots, as the check below asks for exactly
        // one more file.
        const std::size_t had = pngFilesIn(folder).size();
        testing::internal::CaptureStdout();
        pushed::key(SDL_SCANCODE_F12, true);
        pushed::key(SDL_SCANCODE_F12, false);
        backend->pollEvents();
        const std::string said = testing::internal::GetCapturedStdout();
        // The absolute path of the working directory, as the system gives it.
        const std::string where = fs::canonical(folder).string() + "/";
        std::smatch name;
        // Group 1 is the folder and group 2 the file name; the optional -N appears when the name
        // for that second is taken. The match results point into `said`, which must therefore
        // outlive them. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(std::regex_match(
            said, name, std::regex("Screenshot saved to (.*/)(volmark-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.png)\n")))
            << said;
        EXPECT_EQ(name.str(1), where) << said;
        const fs::path written = folder / name.str(2);
        EXPECT_EQ(pngFilesIn(folder).size(), had + 1);
        return readPng(written);
    }

    fs::path before;
    std::unique_ptr<SdlPlatform> backend;
};

TEST_F(F12Test, GraphicsModeGivesThePictureInItsExactColours) {
    backend->setGraphicsMode();
    // Every index somewhere, and every entry a colour of its own.
    std::array<uint8_t, pictureBytes> page{};
    for (int i = 0; i < pictureBytes; ++i) {
        // 7 shares no factor with 256, so 256 neighbouring pixels in a row use every index once.
        // The row term shifts the pattern: pixel 320 gets 2240 + 1 = 2241, which is index 193
        // after the cast.
        page[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 7 + i / pictureWidth);
    }
    std::array<Rgb6, paletteEntries> palette{};
    for (int k = 0; k < paletteEntries; ++k) {
        // Red holds the low six bits of k and blue the upper six, so no two entries are alike. For
        // k = 200 the colour is 8, 43, 13, each within the 0 to 63 range.
        palette[static_cast<std::size_t>(k)] = {static_cast<uint8_t>(k & 63),
                                                static_cast<uint8_t>((k * 5 + 3) & 63),
                                                static_cast<uint8_t>(63 - (k >> 2))};
        const Rgb6& c = palette[static_cast<std::size_t>(k)];
        backend->setPaletteEntry(static_cast<uint8_t>(k), c.red, c.green, c.blue);
    }
    backend->showPage(page);

    const RgbImage shot = pressF12();
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    ASSERT_EQ(shot.pixels.size(), 64000u);
    // Stops after ten bad pixels, so that a wholly wrong picture does not flood the log.
    int wrong = 0;
    for (int i = 0; i < pictureBytes && wrong < 10; ++i) {
        const Rgb6& c = palette[page[static_cast<std::size_t>(i)]];
        const uint32_t want = uint32_t{widenComponent(c.red)} << 16 |
                              uint32_t{widenComponent(c.green)} << 8 | widenComponent(c.blue);
        if (shot.pixels[static_cast<std::size_t>(i)] != want) {
            ++wrong;
            ADD_FAILURE() << "pixel " << i % 320 << "," << i / 320 << std::hex << ": "
                          << shot.pixels[static_cast<std::size_t>(i)] << " instead of " << want;
        }
    }
    // Full intensity is 255, not 252.
    EXPECT_EQ(shot.pixels[0] & 0xFF, 255u);
}

TEST_F(F12Test, TextConsoleGivesItsCellsLightGreyOnBlack) {
    // The blank line must still take up a row, and the two codes above 127 are negative where char
    // is signed, hence the cast to uint8_t below.
    const std::vector<std::string> lines = {"Thanks for playing", "", "\xDB\xB0 Volmark 0123456789 !?"};
    testing::internal::CaptureStdout();
    for (const std::string& line : lines) backend->printLine(line, ConsoleStream::out);
    // GoogleTest allows one stdout capture at a time, so this one must end before pressF12 starts
    // its own.
    testing::internal::GetCapturedStdout();

    const RgbImage shot = pressF12();
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 200);
    std::vector<uint32_t> want(640 * 200);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const std::string line = row < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row)] : "";
            const uint8_t code = column < static_cast<int>(line.size())
                                     ? static_cast<uint8_t>(line[static_cast<std::size_t>(column)])
                                     : ' ';
            // Each cell is 8x8 pixels in a 640-pixel row: row 2, column 3 starts at 2 * 8 * 640 +
            // 24 = 10264. Cells past the text are drawn as spaces. The same drawGlyph makes the
            // expected image, so this checks placement and colours, not the glyph shapes.
            drawGlyph(code, want.data() + row * 8 * 640 + column * 8, 640, uint32_t{0xAAAAAA},
                      uint32_t{0});
        }
    }
    ASSERT_EQ(shot.pixels.size(), want.size());
    int ink = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(shot.pixels[i], want[i]) << "pixel " << i % 640 << "," << i / 640;
        ink += want[i] != 0;
    }
    // Guards against a comparison that passes because the expected image is itself blank.
    EXPECT_GT(ink, 100);
}

TEST_F(F12Test, NeverReachesTheKeyTableOrTheTypedInput) {
    installKeyboard();
    pushed::key(SDL_SCANCODE_F12, true);
    pushed::key(SDL_SCANCODE_F12, true, true);  // auto-repeat: no second picture
    testing::internal::CaptureStdout();
    backend->pollEvents();
    testing::internal::GetCapturedStdout();
    for (int16_t code = 0; code < set1::codeCount; ++code) {
        EXPECT_EQ(keyDown(code), 0) << "key " << code << " is down";
    }
    pushed::key(SDL_SCANCODE_F12, false);
    pushed::key(SDL_SCANCODE_SPACE, true);  // an ordinary key still arrives
    // There is no pollEvents call here: the queued press has to show through keyDown alone.
    EXPECT_EQ(keyDown(scan::space), 1);
    EXPECT_EQ(pngFilesIn(folder).size(), 1u);

    removeKeyboard();
    EXPECT_EQ(backend->readTypedKey(), "");  // switches text input on
    testing::internal::CaptureStdout();
    pushed::key(SDL_SCANCODE_F12, true);
    pushed::key(SDL_SCANCODE_F12, false);
    pushed::key(SDL_SCANCODE_F1, true);  // a key without a character: 0 and its code
    // The explicit length keeps the leading zero byte, at which a plain C string would end. The
    // semicolon is 0x3B, the scan code of F1.
    EXPECT_EQ(backend->readTypedKey(), std::string("\0;", 2));
    // Nothing is left over, so neither the press nor the release of F12 was queued as typed input.
    EXPECT_EQ(backend->readTypedKey(), "");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pngFilesIn(folder).size(), 2u);
}

TEST_F(F12Test, EndsNoKeyWait) {
    pushed::Later f12, other;
    // The events are filled in before the timers start, because the timer thread pushes them. F12
    // comes after about 20 ms and B after 80, so a wait ended by F12 would return before B is
    // sent.
    f12.event.type = SDL_KEYDOWN;
    f12.event.key.keysym.scancode = SDL_SCANCODE_F12;
    other.event.type = SDL_KEYDOWN;
    other.event.key.keysym.scancode = SDL_SCANCODE_B;
    f12.at(20);
    other.at(80);
    testing::internal::CaptureStdout();
    backend->waitForKeyPress(waitWithoutLimit);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(f12.fired);
    EXPECT_TRUE(other.fired);  // the wait lasted until the ordinary press
    EXPECT_EQ(pngFilesIn(folder).size(), 1u);
}

TEST_F(F12Test, AFailedScreenshotIsReportedAndTheGameGoesOn) {
    installKeyboard();
    // fs::remove deletes only an empty folder, which this one still is. The process stays in the
    // deleted directory, where no new file can be created.
    fs::remove(folder);  // the working directory itself is gone
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    pushed::key(SDL_SCANCODE_F12, true);
    pushed::key(SDL_SCANCODE_SPACE, true);
    // Space is queued behind F12, so seeing it down shows that event handling carried on past the
    // failed save.
    EXPECT_EQ(keyDown(scan::space), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    // The path is expected in its relative form here, since a deleted working directory has no
    // absolute path to report.
    EXPECT_TRUE(std::regex_match(
        err, std::regex("volmark: screenshot not saved to \\./volmark-[0-9-]+\\.png: .+\n")))
        << err;
}

}  // namespace
}  // namespace volmark
