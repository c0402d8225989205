/*
 * Plays a game session from a seed and checks its pictures on the way. Each page the game shows
 * goes through showPage, which picks a handler by the picture itself (the main menu) or by the
 * screen_ and phase_ kept here. The handler compares the page with what the last key should have
 * led to, books the next key in virtual time and notes what must follow. The game's globals, such
 * as players and delayScale, are read but not written. A mismatch ends the session with the
 * exception thrown by fail.
 */
#include "soak/soak_player.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "battle/power_bar.hpp"
#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/sprite_image.hpp"
#include "display/text.hpp"
#include "display/title_header.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"
#include "support/screen_text.hpp"

namespace volmark::soak {

namespace {

using testing::TextAt;
using testing::textMismatch;

constexpr int64_t ms = 1000;  // virtual microseconds
constexpr int stripTop = 189, stripBottom = 199;
constexpr std::size_t stripOffset = std::size_t{stripTop} * pageWidth;
// Both end rows belong to the strip: 189 to 199 is 11 rows.
constexpr std::size_t stripBytes = std::size_t{stripBottom - stripTop + 1} * pageWidth;
// The delay the options screen may raise to: higher only slows the session
// down in virtual time, and the session's time limit must still catch a hang.
constexpr int32_t highestDelay = 3100, lowestDelay = -3000;

// Numbered from 1 in the order the menu lists them, so that 0 can stand for "no item" in
// menuHighlight and menuTarget_.
constexpr int newGame = 1, options = 2, changePalette = 3, exitItem = 4;

// The main menu exactly as it stands with each item highlighted.
const std::array<Page, 4>& menuPictures() {
    // Drawn once, at the first call, with the game's own drawing routines; later calls only
    // compare against these pages.
    static const std::array<Page, 4> pictures = [] {
        std::array<Page, 4> all{};
        constexpr std::array<std::string_view, 4> texts{"New game", "Options", "Change palette", "Exit"};
        for (int selection = 1; selection <= 4; ++selection) {
            Page& page = all[static_cast<std::size_t>(selection - 1)];
            drawTitleHeader(page);
            drawBigText(page, 10, 68, "Main menu", 245, 2, 1);
            for (int item = 1; item <= 4; ++item) {
                drawText(page, 10, static_cast<int16_t>(75 + 10 * item), texts[static_cast<std::size_t>(item - 1)],
                         item == selection ? 247 : 240);
            }
        }
        return all;
    }();
    return pictures;
}

// The highlighted item when the picture is the main menu, otherwise 0.
int menuHighlight(PictureView pixels) {
    const auto& pictures = menuPictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The whole page has to match. A menu with one wrong pixel gives 0, and showPage then
        // hands it to the current screen's handler, which reports it.
        if (std::memcmp(pixels.data(), pictures[i].data(), pageBytes) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Frames the game may show without a key from the player: far more than the
// longest flight, so only a screen that never ends reaches it.
constexpr int64_t framesWithoutKey = 100'000;

// How long pause(n) lasts now. The battle looks at its keys once per frame,
// so a key meant for it must stay down longer than the frame's pause.
int64_t pauseLength(int16_t n) { return pauseIterations(delayScale, n) * pauseIterationMicroseconds; }

// Good for a single step off either end: 0 becomes 4 and 5 becomes 1.
int wrapItem(int item) { return item < 1 ? 4 : item > 4 ? 1 : item; }

int livingGuns() {
    int count = 0;
    for (int k = 0; k <= lastPlayer; ++k) count += players[static_cast<std::size_t>(k)].alive;
    return count;
}

// The whole fixed-width field with its trailing blanks; the length of the name proper is in
// nameLength.
std::string fieldOf(const Player& player) { return {player.name.begin(), player.name.end()}; }

// Every byte of a bank's words: the colours its images can paint.
void addBankColours(const SpriteBank& bank, std::vector<bool>& colours) {
    for (int16_t word : bank) {
        // Unsigned before the shift, or a negative word would give a negative index. 0xF064 marks
        // colours 0x64 and 0xF0.
        auto bits = static_cast<uint16_t>(word);
        colours[bits & 0xFF] = true;
        colours[bits >> 8] = true;
    }
}

}  // namespace

SoakPlayer::SoakPlayer(uint64_t seed) : rng_(seed) {
    // Every screen once, a few more at random, in a random order; Exit last.
    std::vector<int> plan{newGame, options, changePalette};
    for (int64_t extra = between(0, 4); extra > 0; --extra) {
        // An extra visit is a new game 60% of the time, options 24% (0.4 times 0.6) and a palette
        // change 16%.
        plan.push_back(chance(0.6) ? newGame : chance(0.6) ? options : changePalette);
    }
    std::shuffle(plan.begin(), plan.end(), rng_);
    // visits_ is used from the back, so Exit goes in first and the plan is added reversed: a plan
    // of 2, 1, 3 is stored as 4, 3, 1, 2 and played as 2, 1, 3, 4.
    visits_.push_back(exitItem);
    visits_.insert(visits_.end(), plan.rbegin(), plan.rend());
}

// Both ends are included, and low must not exceed high. Each draw advances the shared generator,
// so adding, dropping or reordering one changes everything a seed plays after it.
int64_t SoakPlayer::between(int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(rng_);
}

bool SoakPlayer::chance(double p) { return std::bernoulli_distribution(p)(rng_); }

int64_t SoakPlayer::after(int64_t minGap, int64_t maxGap) {
    // Counts the gap from the release of the last booked key if that is still to come, so keys do
    // not overlap: at 5000 with a key down until 8000, a gap of 100 gives 8100.
    return std::max(now(), busyUntil_) + between(minGap, maxGap);
}

// Only books the press and the release, and returns at once. The gap and the hold are drawn in
// separate statements to keep their order fixed. Noting the frame restarts the count that showPage
// uses to spot a screen without end.
void SoakPlayer::tap(uint8_t code, int64_t minGap, int64_t maxGap, int64_t minHold, int64_t maxHold) {
    int64_t at = after(minGap, maxGap);
    int64_t hold = between(minHold, maxHold);
    tapAt(at, code, hold);
    busyUntil_ = at + hold;
    lastKeyFrame_ = counts_.frames;
}

// A key for the battle: held through the longest pause between its tests.
void SoakPlayer::battleTap(uint8_t code, int64_t minGap, int64_t maxGap) {
    // The hold is worked out at each press because the options screen can change delayScale
    // between matches.
    tap(code, minGap, maxGap, pauseLength(100) + 100, pauseLength(100) + 3 * ms);
}

// Does not return: it throws, and callers count on that, such as the cases in showPage that have
// no break after it.
void SoakPlayer::fail(const std::string& what) const {
    if (const char* dump = std::getenv("VOLMARK_SOAK_DUMP")) {
        // The failing picture as raw palette indices, 320 by 200, for a look.
        std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(screen().data()),
                                                    static_cast<std::streamsize>(screen().size()));
    }
    // Indexed by the values of Screen and Phase, so both lists must keep the order of those
    // enumerations.
    static constexpr std::array<const char*, 6> screens{"menu", "options", "setup", "battle", "result", "credits"};
    static constexpr std::array<const char*, 5> phases{"battlefield", "banner", "aim", "power", "shot"};
    std::string where = screens[static_cast<std::size_t>(screen_)];
    if (screen_ == Screen::battle) where += std::string(", ") + phases[static_cast<std::size_t>(phase_)];
    throw SoakFailure(what + " (" + where + ", virtual time " + std::to_string(now()) + " us, frame " +
                      std::to_string(counts_.frames) + ")");
}

void SoakPlayer::showPage(PictureView pixels) {
    HeadlessPlatform::showPage(pixels);
    ++counts_.frames;
    if (counts_.frames - lastKeyFrame_ > framesWithoutKey) fail("no end to this screen");
    // Tested before screen_ is looked at, since this is how the other screens end: a menu picture
    // is what tells the player that the game has left them.
    if (int item = menuHighlight(pixels)) {
        onMenu(item);
        return;
    }
    switch (screen_) {
    case Screen::menu: fail("a picture on the main menu that is not the menu");
    case Screen::options: onOptions(); break;
    case Screen::setup: onSetup(); break;
    case Screen::battle: onBattle(pixels); break;
    case Screen::result: onResult(); break;
    case Screen::credits: fail("a picture after Exit was chosen");
    }
}

// ---- Main menu ------------------------------------------------------------

void SoakPlayer::onMenu(int highlighted) {
    // Whoever books a key that leads to the menu sets menuExpected_ beforehand, so a game that
    // drops out of a screen on its own is caught here.
    if (!menuExpected_) fail("the main menu came back unasked");
    if (highlighted != expectedNext_) {
        fail("the menu shows item " + std::to_string(highlighted) + " highlighted, not " +
             std::to_string(expectedNext_));
    }
    if (screen_ != Screen::menu) {
        screen_ = Screen::menu;
        menuTarget_ = 0;
    }
    if (menuTarget_ == 0) {
        // The visit is only looked up here; chooseMenuItem removes it. The list cannot be empty:
        // Exit is the last to go, and after it menuExpected_ is false, so another menu picture has
        // already failed above.
        menuTarget_ = visits_.back();
    }
    // Every menu picture shows the palette of the file last switched to.
    if (paletteName != expectedPalette_) fail("the palette in use is " + paletteName);
    std::ifstream file(dataPath + expectedPalette_, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Room for 256 entries of four bytes. A short or missing file is filled up with zeros, so the
    // entries it lacks are expected to be black.
    bytes.resize(1024, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        // The fourth byte of an entry is not compared, and of the others only the low six bits
        // count: 64 becomes 0 and 127 becomes 63.
        Rgb6 expected{static_cast<uint8_t>(bytes[4 * i] & 63), static_cast<uint8_t>(bytes[4 * i + 1] & 63),
                      static_cast<uint8_t>(bytes[4 * i + 2] & 63)};
        if (!(palette()[i] == expected)) fail("palette entry " + std::to_string(i) + " is not " + expectedPalette_ + "'s");
    }

    if (highlighted == menuTarget_) {
        chooseMenuItem(highlighted);
        return;
    }
    // Towards the target, now and then the long way round.
    int forward = (menuTarget_ - highlighted + 4) % 4;
    bool down = forward <= 2 ? !chance(0.2) : chance(0.2);
    if (chance(0.1)) tap(set1::tab, 100, 2 * ms, 50, 2 * ms);  // a key the menu does not use
    tap(down ? set1::down : set1::up, 100, 5 * ms, 50, 3 * ms);
    menuExpected_ = true;
    expectedNext_ = wrapItem(highlighted + (down ? 1 : -1));
}

// Switches to the new screen's state as soon as SPACE is booked, because the next picture may
// already belong to that screen.
void SoakPlayer::chooseMenuItem(int item) {
    tap(set1::space, 100, 5 * ms, 50, 3 * ms);
    visits_.pop_back();
    menuTarget_ = 0;
    // A visit to another screen has to return to the menu with the first item highlighted; a
    // palette change overrides this below.
    expectedNext_ = newGame;
    menuExpected_ = false;
    switch (item) {
    case newGame:
        screen_ = Screen::setup;
        setupScripted_ = false;
        break;
    case options:
        screen_ = Screen::options;
        optionRow_ = 1;
        editsLeft_ = static_cast<int>(between(0, 14));
        break;
    case changePalette:
        expectedPalette_ = expectedPalette_ == "normal.pal" ? "bright.pal" : "normal.pal";
        // The menu stays up after a palette change, with the same item highlighted, and its next
        // picture is checked against the other file.
        expectedNext_ = changePalette;
        menuExpected_ = true;
        ++counts_.paletteSwitches;
        break;
    default:
        screen_ = Screen::credits;
        // The credits end after 5 seconds or at a key, whichever comes first.
        if (chance(0.5)) tap(set1::space, 100 * ms, 7000 * ms, 50, 50 * ms);
    }
}

// ---- Options screen -------------------------------------------------------

void SoakPlayer::onOptions() {
    static constexpr std::array<std::string_view, 8> labels{
        "Terrain type: ", "Ground color: ", "Background color: ", "Ground tile file: ",
        "Projectile color: ", "Surface color: ", "Delay: ", "Done"};
    const auto& picture = screen();
    std::string wrong = textMismatch(picture, TextAt{10, 65, "Options", 247, 2, 1});
    // Only two labels are compared, the highlighted row and the one after it, with row 8 followed
    // by row 1. On row 3 that is label 3 at y 100 in colour 247 and label 4 at y 110 in 240.
    const int row = optionRow_, other = row % 8 + 1;
    if (wrong.empty()) wrong = textMismatch(picture, TextAt{10, 70 + 10 * row, labels[row - 1], 247});
    if (wrong.empty()) wrong = textMismatch(picture, TextAt{10, 70 + 10 * other, labels[other - 1], 240});
    if (!wrong.empty()) fail("options screen on row " + std::to_string(row) + ": " + wrong);

    // Done draws the screen once more before the menu comes back.
    if (menuExpected_) return;
    if (chance(0.1)) tap(set1::tab, 100, 2 * ms, 50, 2 * ms);  // a key the screen does not use
    // The order matters twice: key >= space below picks out the two keys that act on a row, and
    // codes is indexed by these values.
    enum Key { down, up, space, enter };
    Key key = down;
    if (editsLeft_ > 0) {
        --editsLeft_;
        key = static_cast<Key>(between(0, 3));
        if (key >= space && row == 8) key = down;  // Done comes last
        // SPACE raises the delay and Enter lowers it, so at either limit the key is swapped for
        // the one that leads back into the range.
        if (key == space && row == 7 && delayScale >= highestDelay) key = enter;
        if (key == enter && row == 7 && delayScale <= lowestDelay) key = space;
    } else if (row == 8) {
        key = chance(0.5) ? space : enter;
        menuExpected_ = true;
        ++counts_.optionVisits;
    } else {
        // With the edits used up, takes the shorter way to Done: down from rows 5 to 7, and mostly
        // up from rows 1 to 4, where row 1 wraps to row 8. The detours taken from the upper rows
        // exercise both directions.
        key = row >= 5 || chance(0.2) ? down : up;
    }
    constexpr std::array<uint8_t, 4> codes{set1::down, set1::up, set1::space, set1::enter};
    tap(codes[key], 100, 5 * ms, 50, 3 * ms);
    // The highlight the next picture must show; space and enter leave it where it is.
    if (key == down) optionRow_ = row == 8 ? 1 : row + 1;
    if (key == up) optionRow_ = row == 1 ? 8 : row - 1;
}

// ---- Setup dialog ---------------------------------------------------------

void SoakPlayer::onSetup() {
    // The first picture sets off the typing of the whole dialog. Later ones are let through
    // unchecked until the level is being generated, and the picture after that one opens the
    // battle.
    if (!setupScripted_) {
        std::string wrong = textMismatch(screen(), TextAt{10, 65, "New game", 247, 2, 1});
        if (!wrong.empty()) fail("setup dialog: " + wrong);
        scriptSetup();
        setupScripted_ = true;
        return;
    }
    // textMismatch returns an empty string when the text is there, so empty() means found.
    if (textMismatch(screen(), TextAt{10, 65, "Generating level... ", 242, 2, 1}).empty()) {
        screen_ = Screen::battle;
        phase_ = Phase::battlefield;
    }
}

// A typed key for a name: any byte the dialog takes, Backspace, or a key it
// passes over (control characters, keys without a character).
std::string SoakPlayer::randomNameKey() {
    int64_t kind = between(0, 99);
    if (kind < 65) return std::string(1, static_cast<char>(between(32, 255)));
    if (kind < 80) return "\b";
    if (kind < 92) {
        char control = static_cast<char>(between(1, 31));
        // Backspace and Enter would edit or end the name, and the name scriptSetup expects would
        // no longer fit, so a drawn 8 or 13 is turned into a tab.
        return control == '\b' || control == '\r' ? std::string("\t") : std::string(1, control);
    }
    // A key without a character is two bytes, a zero and a code. scriptSetup tells it from a typed
    // character by its size.
    return std::string{'\0', static_cast<char>(between(59, 83))};
}

// The whole dialog typed at once: the keys wait in the typed-key queue
// until the dialog reads them, with the keys it must pass over mixed in.
void SoakPlayer::scriptSetup() {
    int64_t at = now() + between(100, 3 * ms);
    auto type = [&](const std::string& key) {
        typeAt(at, key);
        // Moves on by at least one microsecond, so that no two keys share a time and their order
        // is fixed.
        at += between(1, 2 * ms);
    };
    // Entries the dialog must refuse as a number of players, with 1 and 7 just outside the
    // accepted 2 to 6.
    static const std::array<std::string, 8> notACount{"0", "1", "7", "9", "a", " ", "\r", std::string{'\0', 'H'}};
    for (int64_t n = between(0, 3); n > 0; --n) type(notACount[static_cast<std::size_t>(between(0, 7))]);
    const int count = static_cast<int>(between(2, 6));
    type(std::string(1, static_cast<char>('0' + count)));
    static const std::array<std::string, 6> notAnAnswer{"2", "x", "\r", "\b", " ", std::string{'\0', 'P'}};
    for (int64_t n = between(0, 3); n > 0; --n) type(notAnAnswer[static_cast<std::size_t>(between(0, 5))]);
    const bool typedNames = chance(0.6);
    type(typedNames ? (chance(0.5) ? "y" : "Y") : (chance(0.5) ? "n" : "N"));

    expectedLastPlayer_ = count - 1;
    expectedNames_.clear();
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (typedNames) {
            // Up to 16 keys, enough to run past the ten characters a name can hold.
            for (int64_t n = between(0, 16); n > 0; --n) {
                std::string key = randomNameKey();
                type(key);
                auto code = static_cast<unsigned char>(key[0]);
                // Follows the edits the dialog should make: Backspace takes off the last character
                // and does nothing to an empty name, and characters after the tenth are dropped.
                // A, Backspace, Backspace, B leaves "B".
                if (key.size() == 1 && code == 8 && !name.empty()) name.pop_back();
                if (key.size() == 1 && code >= 32 && name.size() < 10) name.push_back(key[0]);
            }
            type("\r");
        }
        // The default name applies when names were declined and also when nothing is left of a
        // typed one.
        expectedNames_.push_back(name.empty() ? "Player " + std::to_string(i + 1) : name);
    }
}

// ---- Battle ---------------------------------------------------------------

void SoakPlayer::startMatchChecks() {
    if (lastPlayer != expectedLastPlayer_) fail("lastPlayer is " + std::to_string(lastPlayer));
    for (int i = 0; i <= lastPlayer; ++i) {
        const Player& player = players[static_cast<std::size_t>(i)];
        std::string expected = expectedNames_[static_cast<std::size_t>(i)];
        // Taken before the padding: for "AB" the field must be "AB" and eight blanks, with
        // nameLength 2.
        std::size_t length = expected.size();
        expected.resize(10, ' ');
        if (fieldOf(player) != expected || player.nameLength != static_cast<int16_t>(length) ||
            player.alive != 1) {
            fail("player " + std::to_string(i) + " after the setup dialog: \"" + fieldOf(player) + "\" length " +
                 std::to_string(player.nameLength));
        }
    }
    const uint8_t* strip = screen().data() + stripOffset + pageWidth;  // row 189 holds ground
    if (std::any_of(strip, strip + stripBytes - pageWidth, [](uint8_t c) { return c != 0; })) {
        fail("the first battlefield picture has something in the status strip");
    }
    // The colours that may appear in the status strip while a shot flies, one flag per palette
    // index. Rebuilt for each match, since the options can change between matches.
    shotColour_.assign(256, false);
    for (int16_t colour : {backgroundColour, groundColour, surfaceColour, projectileColour}) {
        shotColour_[static_cast<uint8_t>(colour & 0xFF)] = true;
    }
    shotColour_[0] = shotColour_[7] = true;  // cleared, and the column marker
    addBankColours(blastBank, shotColour_);
    if (terrainType == 1) addBankColours(tileBank, shotColour_);

    ++counts_.matches;
    // Forces the banner to be drawn afresh; the same player number may have a different name in
    // this match.
    bannerPlayer_ = -1;
    shotsLeft_ = static_cast<int>(between(1, 10));
    // A turn begins out of Phase::shot, so the match starts there too. With shotFired_ false, the
    // next picture has to be the first banner.
    phase_ = Phase::shot;
    shotFired_ = escSent_ = spaceSent_ = shotCut_ = false;
}

bool SoakPlayer::stripIsBanner(PictureView pixels) {
    // The expected strip is drawn once per turn's player and then reused for each picture
    // compared.
    if (bannerPlayer_ != currentPlayer) {
        const Player& player = players[static_cast<std::size_t>(currentPlayer)];
        clearPage(bannerStrip_, 0);
        drawText(bannerStrip_, 10, 190, fieldOf(player), 247);
        // Starts right behind the name, over the blanks of its field: a name of 8 letters puts it
        // at x = 74.
        drawText(bannerStrip_, static_cast<int16_t>(player.nameLength * 8 + 10), 190, "'s turn, press SPACE", 247);
        bannerPlayer_ = currentPlayer;
    }
    return std::memcmp(pixels.data() + stripOffset, bannerStrip_.data() + stripOffset, stripBytes) == 0;
}

bool SoakPlayer::stripIsClear(PictureView pixels) const {
    const uint8_t* strip = pixels.data() + stripOffset;
    return std::all_of(strip, strip + stripBytes, [](uint8_t c) { return c == 0; });
}

// Is the strip exactly the power bar of this length, in its one colour?
bool SoakPlayer::stripIsBar(PictureView pixels, int power) const {
    const auto colour = static_cast<uint8_t>(powerColour(static_cast<int16_t>(power)));
    for (int row = stripTop; row <= stripBottom; ++row) {
        for (int column = 0; column < pageWidth; ++column) {
            // The bar covers columns 0 to power, so power 1 paints two columns, and row 189 must
            // stay 0. From 319 on it fills the whole width.
            uint8_t expected = row >= 190 && column <= power ? colour : 0;
            if (pixels[static_cast<std::size_t>(row * pageWidth + column)] != expected) return false;
        }
    }
    return true;
}

void SoakPlayer::checkGuns(const uint8_t* picture) const {
    for (int k = 0; k <= lastPlayer; ++k) {
        const Player& gun = players[static_cast<std::size_t>(k)];
        SpriteImage image = imageAt(gunBank, gun.frame);
        int opaque = 0, shown = 0;
        for (int row = 0; row < image.height(); ++row) {
            for (int column = 0; column < image.width(); ++column) {
                uint8_t colour = image.pixelByte(static_cast<std::size_t>(row * image.width() + column));
                // The image lies 4 columns left of the gun's x and one row below its y: for a gun
                // at (100, 150) its first pixel is at (96, 151).
                int x = gun.x - 4 + column, y = gun.y + 1 + row;
                // Colour 0 is transparent, and pixels off the page cannot be seen; neither counts
                // towards the comparison.
                if (colour == 0 || x < 0 || x >= pageWidth || y < 0 || y >= pageHeight) continue;
                ++opaque;
                shown += picture[y * pageWidth + x] == colour ? 1 : 0;
            }
        }
        if (opaque == 0) fail("gun " + std::to_string(k) + " has an empty picture");
        if (gun.alive == 1 && shown != opaque) {
            fail("living gun " + std::to_string(k) + " is not drawn at its box after the shot");
        }
        // Some pixels of a dead gun's image may match the landscape by chance, so only a complete
        // match counts as still drawn.
        if (gun.alive == 0 && opaque > 0 && shown == opaque) {
            fail("dead gun " + std::to_string(k) + " is still drawn after the shot");
        }
    }
}

void SoakPlayer::onBattle(PictureView pixels) {
    switch (phase_) {
    case Phase::battlefield:
        startMatchChecks();
        return;
    case Phase::banner:
        // The banner can be shown again after SPACE is booked, before the game has read the key,
        // so it is tested first. A clear strip counts as the first aim picture.
        if (stripIsBanner(pixels)) {
            onBanner();
        } else if (spaceSent_ && stripIsClear(pixels)) {
            phase_ = Phase::aim;
            aimFrames_ = 0;
            onAim();
        } else {
            fail(escSent_ ? "a battlefield picture after ESC in the banner" : "the banner did not hold");
        }
        return;
    case Phase::aim:
        if (spaceSent_ && stripIsBar(pixels, 1)) {
            phase_ = Phase::power;
            onPower(1);
        } else if (stripIsClear(pixels) && !escSent_) {
            onAim();
        } else {
            fail(escSent_ ? "a battlefield picture after ESC in the aim" : "an aim picture with the strip not clear");
        }
        return;
    case Phase::power:
        // The bar must grow by one with each picture. If it runs past powerTarget_, the shot that
        // follows fails below, as power_ then fits neither the target nor 320.
        if (stripIsBar(pixels, power_ + 1)) {
            onPower(power_ + 1);
        } else if (power_ == powerTarget_ || power_ == 320) {
            phase_ = Phase::shot;
            shotFired_ = true;
            shotCut_ = false;
            shotFrames_ = 0;
            // ESC cuts into about 6% of the shots, at frame 0 to 400. The value -1 matches no
            // frame, and a shot that ends sooner gets no ESC.
            escFrame_ = chance(0.06) ? static_cast<int>(between(0, 400)) : -1;
            ++counts_.shots;
            --shotsLeft_;
            onShotFrame(pixels);
        } else {
            fail("the power bar after " + std::to_string(power_) + " is not the bar of " +
                 std::to_string(power_ + 1));
        }
        return;
    case Phase::shot:
        if (stripIsBanner(pixels)) {
            if (escSent_) fail("a new turn after ESC during the shot");
            if (livingGuns() < 2) fail("a new turn with fewer than two guns");
            // Skipped for the opening turn, before which no shot was fired.
            if (shotFired_) checkGuns(pixels.data());
            phase_ = Phase::banner;
            spaceSent_ = false;
            onBanner();
        } else if (textMismatch(screen(), TextAt{10, 65, "The winner is..", 247, 2, 1}).empty() ||
                   textMismatch(screen(), TextAt{52, 85, "DRAW", 100, 3, 3}).empty()) {
            if (escSent_) fail("the result screen after ESC during the shot");
            if (!shotFired_ || livingGuns() > 1) fail("a result screen with two guns standing");
            // The result screen has replaced the battlefield, so the guns are looked for in the
            // copy kept from the shot's last picture.
            checkGuns(lastShotFrame_.data());
            ++counts_.decided;
            screen_ = Screen::result;
            resultFrames_ = 0;
            onResult();
        } else if (shotFired_) {
            onShotFrame(pixels);
        } else {
            fail("the first turn did not start with the banner");
        }
        return;
    }
}

void SoakPlayer::onBanner() {
    if (spaceSent_ || escSent_) return;  // the game has yet to see the key
    // Leaves the match once its planned shots are used up, and in 3% of the turns earlier.
    if (shotsLeft_ <= 0 || chance(0.03)) {
        battleTap(set1::escape, 0, 3 * ms);
        escSent_ = true;
        menuExpected_ = true;
        return;
    }
    battleTap(set1::space, 0, 3 * ms);
    spaceSent_ = true;
    aimTarget_ = static_cast<int>(between(0, 200));
    int64_t kind = between(0, 99);
    // A quarter of the shots use power 1 to 3, a tenth the full 320, and the rest are spread
    // evenly over 1 to 320.
    powerTarget_ = static_cast<int>(kind < 25 ? between(1, 3) : kind < 35 ? 320 : between(1, 320));
}

void SoakPlayer::onAim() {
    ++aimFrames_;
    // Acts on one picture only, so a single key is sent per aim; a target of 0 means the first
    // picture.
    if (aimFrames_ != aimTarget_ + 1) return;
    // Down during this frame's pause, so the sweep stops on this angle.
    if (chance(0.03)) {
        battleTap(set1::escape, 1, 1);
        escSent_ = true;
        menuExpected_ = true;
        return;
    }
    // Pressed without a release, unlike tap, because the bar grows while SPACE is down; onPower
    // lets go. The frame has to be noted by hand for the same reason.
    pressAt(now() + 1, set1::space);
    lastKeyFrame_ = counts_.frames;
    power_ = 0;
}

void SoakPlayer::onPower(int power) {
    power_ = power;
    if (power == powerTarget_ || power == 320) {
        // At once: at 320 the shot flies with SPACE still down, and a short
        // shot at no delay could end before a later release, so the next
        // banner would find SPACE down and pass unseen.
        releaseAt(now() + 1, set1::space);
        // Keeps the next key from being booked before this release, without shortening a later
        // time already set.
        busyUntil_ = std::max(busyUntil_, now() + 1);
    }
}

void SoakPlayer::onShotFrame(PictureView pixels) {
    const uint8_t* strip = pixels.data() + stripOffset;
    for (std::size_t i = 0; i < stripBytes; ++i) {
        if (!shotColour_[strip[i]]) {
            // Turns the offset back into a place on the page: 325 is column 5 of row 190.
            fail("colour " + std::to_string(strip[i]) + " in the status strip during a shot, at (" +
                 std::to_string(i % pageWidth) + ", " + std::to_string(stripTop + i / pageWidth) + ")");
        }
    }
    lastShotFrame_.assign(pixels.begin(), pixels.end());
    // Compares before counting, so an escFrame_ of 0 is the shot's first picture.
    if (shotFrames_++ == escFrame_) {
        battleTap(set1::escape, 1, 1);
        escSent_ = shotCut_ = true;
        menuExpected_ = true;
    }
}

// ---- Result screen --------------------------------------------------------

void SoakPlayer::onResult() {
    ++resultFrames_;
    const auto& picture = screen();
    int winner = -1;
    for (int k = 0; k <= lastPlayer; ++k) {
        // At most one gun is alive when this screen is entered, so it does not matter that the
        // last one found wins.
        if (players[static_cast<std::size_t>(k)].alive == 1) winner = k;
    }
    std::string wrong;
    bool last = false;
    // A draw takes one picture. A win takes three: the heading, already matched in onBattle, then
    // the drumroll, then the name.
    if (winner < 0) {
        wrong = textMismatch(picture, TextAt{52, 110, "GAME", 100, 3, 3});
        last = true;
    } else if (resultFrames_ == 2) {
        wrong = textMismatch(picture, TextAt{10, 77, "*drumroll*", 100, 2, 1});
    } else if (resultFrames_ == 3) {
        // The name as far as it goes, then the "!" right after it.
        const Player& gun = players[static_cast<std::size_t>(winner)];
        const std::string name = fieldOf(gun).substr(0, static_cast<std::size_t>(gun.nameLength));
        wrong = textMismatch(picture, TextAt{10, 85, name, 120, 3, 3});
        // Each letter is 24 pixels wide at this size, so after "Player 2" the mark stands at 8 *
        // 24 + 10 = 202.
        if (wrong.empty()) wrong = textMismatch(picture, TextAt{gun.nameLength * 24 + 10, 85, "!", 120, 3, 3});
        last = true;
    } else if (resultFrames_ > 3) {
        wrong = "a fourth picture";
    }
    if (!wrong.empty()) fail("result screen: " + wrong);
    if (last) {
        // The key that leaves is booked only on the last picture, so that it cannot cut the
        // earlier ones short.
        tap(chance(0.7) ? set1::space : set1::escape, 100, 20 * ms, 50, 3 * ms);
        menuExpected_ = true;
    }
}

}  // namespace volmark::soak
