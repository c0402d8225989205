// look_battlefield: builds a battlefield as a match does (placement, the
// sprite banks, terrain and its repaint), optionally flies one shot, and
// writes the picture as a 320x200 PNG or PPM, for looking at terrain, tiles,
// guns and craters with the real data files.
//
//   look_battlefield --data DIR --out FILE.png|FILE.ppm [--palette normal.pal]
//                    [--players 2-6] [--seed S] [--terrain 0|1] [--tile NAME]
//                    [--shot ANGLE POWER] [--shooter K] [--trail] [--screen WxH]
//
// The colours and, unless given, the terrain type and tile file come from
// DIR/options.cfg when it is there. A name ending in ".png" (in any case)
// gives a PNG file, any other a PPM; both hold the exact palette colours,
// widened from 6 to 8 bits as the game's display does. --trail draws the
// shot's path over the final picture in the projectile colour. --screen
// writes the picture as the game's default scaling shows it on a full screen
// of W by H pixels: at 4:3, with black bars where that screen has another
// shape. Runs on the headless backend with no pacing delay. A fatal stop
// prints its message and exits with status 1; usage errors exit with status 2.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/flight.hpp"
#include "battle/sprite_banks.hpp"
#include "battle/terrain.hpp"
#include "display/palette.hpp"
#include "display/raster.hpp"
#include "platform/ascii.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/backend/display_colours.hpp"
#include "platform/sdl/scaling.hpp"
#include "platform/png/png_writer.hpp"
#include "settings/settings_files.hpp"
#include "shell/shared/random.hpp"
#include "shell/shared/state.hpp"

namespace {

using namespace volmark;

// The headless backend, except that the fatal stop's "Hit any key" wait
// returns at once: nobody is there to press one.
class LookPlatform : public HeadlessPlatform {
public:
    void waitForKeyPress(double) override {}
};

struct Options {
    std::string data, out, palette = "normal.pal";
    int players = 4;
    float seed = 1.0f;
    std::optional<int> terrain;
    std::optional<std::string> tile;
    std::optional<std::pair<int, int>> shot;
    int shooter = 0;
    bool trail = false;
    std::optional<std::pair<int, int>> screen;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "look_battlefield: " << problem << "\n"
              << "usage: look_battlefield --data DIR --out FILE.png|FILE.ppm [--palette NAME] [--players 2-6]\n"
              << "       [--seed S] [--terrain 0|1] [--tile NAME] [--shot ANGLE POWER] [--shooter K] [--trail]\n"
              << "       [--screen WxH]\n";
    std::exit(2);
}

int toInt(const std::string& text) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    usage("not a number: " + text);
}

Options parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    auto value = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) usage(args[i] + " needs a value");
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data") o.data = value(i);
        else if (a == "--out") o.out = value(i);
        else if (a == "--palette") o.palette = value(i);
        else if (a == "--players") o.players = toInt(value(i));
        else if (a == "--seed") o.seed = static_cast<float>(std::atof(value(i).c_str()));
        else if (a == "--terrain") o.terrain = toInt(value(i));
        else if (a == "--tile") o.tile = value(i);
        else if (a == "--shooter") o.shooter = toInt(value(i));
        else if (a == "--trail") o.trail = true;
        else if (a == "--screen") {
            const std::string& size = value(i);
            const std::size_t by = size.find('x');
            if (by == std::string::npos) usage("--screen needs WIDTHxHEIGHT");
            o.screen = std::pair{toInt(size.substr(0, by)), toInt(size.substr(by + 1))};
            if (o.screen->first < 1 || o.screen->second < 1 || o.screen->first > 8192 || o.screen->second > 8192) {
                usage("--screen needs a size of 1 to 8192 each way");
            }
        }
        else if (a == "--shot") {
            int angle = toInt(value(i));
            o.shot = std::pair{angle, toInt(value(i))};
        } else usage("unknown argument " + a);
    }
    if (o.data.empty() || o.out.empty()) usage("--data and --out are required");
    if (o.players < 2 || o.players > 6) usage("--players must be 2 to 6");
    if (o.shooter < 0 || o.shooter >= o.players) usage("--shooter must be a player of the match");
    return o;
}

// The pixels the shot passes through, replayed on the terrain as it was
// before the shot, up to the pixel where it stops.
std::vector<std::pair<int, int>> shotPath(int shooter, const Page& terrainBefore) {
    std::vector<std::pair<int, int>> path;
    Flight flight(players[static_cast<std::size_t>(shooter)]);
    for (int step = 0; step < 100000; ++step) {
        path.emplace_back(flight.column(), flight.row());
        flight.advance();
        if ((getPixel(terrainBefore, flight.column(), flight.row()) != 0 && flight.y >= 0) ||
            flight.y >= pageHeight) {
            break;
        }
    }
    return path;
}

bool endsInPng(const std::string& name) { return endsWithIgnoringCase(name, ".png"); }

// The picture as the default scale mode puts it on a full screen of the given
// size, with the game's own scaler: black where the 4:3 rectangle leaves room.
RgbImage onScreen(const RgbImage& picture, std::pair<int, int> screen) {
    const auto [width, height] = screen;
    const PageRect place = targetRect(ScaleMode::even, width, height, picture.width, picture.height);
    RgbImage shown{width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height, 0)};
    Scaler scaler;
    scaler.configure(ScaleMode::even, picture.width, picture.height, place.w, place.h);
    uint32_t* topLeft = shown.pixels.data() + static_cast<std::ptrdiff_t>(place.y) * width + place.x;
    scaler.scale(picture.pixels.data(), SDL_Rect{0, 0, place.w, place.h}, topLeft,
                 width * static_cast<int>(sizeof(uint32_t)));
    return shown;
}

// The picture's file: a PNG or a binary PPM of its exact colours, or of the
// colours the scaler makes of them on a screen.
std::string pictureFile(const Options& o, const Page& picture, const std::array<Rgb6, 256>& palette) {
    const std::string& name = o.out;
    RgbImage image{pageWidth, pageHeight, {}};
    for (uint8_t index : picture.bytes) image.pixels.push_back(rgb888(palette[index]));
    if (o.screen) image = onScreen(image, *o.screen);
    if (endsInPng(name)) {
        std::optional<std::string> png = encodePng(image);
        if (!png) {
            std::cerr << "look_battlefield: cannot encode the picture as PNG\n";
            std::exit(2);
        }
        return *png;
    }
    std::string ppm = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    for (uint32_t pixel : image.pixels) {
        ppm += static_cast<char>(pixel >> 16);
        ppm += static_cast<char>(pixel >> 8);
        ppm += static_cast<char>(pixel);
    }
    return ppm;
}

void writePicture(const Options& o, const Page& picture, const std::array<Rgb6, 256>& palette) {
    const std::string& name = o.out;
    const std::string bytes = pictureFile(o, picture, palette);
    std::ofstream file(name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "look_battlefield: cannot write " << name << "\n";
        std::exit(2);
    }
}

void build(const Options& o) {
    if (std::filesystem::exists(std::filesystem::path(dataPath) / "options.cfg")) {
        loadOptions();
    } else {
        // Without a settings file: the shipped single-colour defaults.
        terrainType = 0, groundColour = 150, backgroundColour = 133, surfaceColour = 159, projectileColour = 40;
    }
    if (o.terrain) terrainType = static_cast<int16_t>(*o.terrain);
    if (o.tile) tileFile = *o.tile;
    lastPlayer = static_cast<int16_t>(o.players - 1);
    seedRandom(o.seed);
    placeGuns();
    loadBanks();
    generateTerrain();
    copyToScreen(backPage);
    if (o.shot) {
        Player& gun = players[static_cast<std::size_t>(o.shooter)];
        gun.angle = static_cast<int16_t>(o.shot->first);
        gun.power = static_cast<int16_t>(o.shot->second);
        Page terrainBefore = terrainPage;
        fireShot(static_cast<int16_t>(o.shooter));
        if (o.trail) {
            for (auto [x, y] : shotPath(o.shooter, terrainBefore)) {
                putPixel(backPage, static_cast<int16_t>(x), static_cast<int16_t>(y), projectileColour);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    LookPlatform headless;
    installPlatform(&headless);
    resetState();
    dataPath = o.data + (o.data.back() == '/' ? "" : "/");
    delayScale = 0;
    try {
        setGraphicsMode();
        paletteName = o.palette;
        loadPalette(dataPath + o.palette);
        build(o);
    } catch (const ProgramExit& exit) {
        for (const std::string& line : headless.errorLines()) std::cerr << line << "\n";
        return exit.status;
    }
    writePicture(o, backPage, headless.palette());
    std::cout << "guns:";
    for (int k = 0; k <= lastPlayer; ++k) {
        std::cout << " (" << players[k].x << "," << players[k].y << (players[k].alive ? "" : " destroyed") << ")";
    }
    std::cout << "\n";
    return 0;
}
