#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/shipped_data.hpp"
#include "display/keyboard.hpp"
#include "display/palette.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "display/title_header.hpp"
#include "shell/main_menu.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_text.hpp"

namespace volmark {
namespace {

using testing::textMismatch;

constexpr int64_t ms = 1000;  // virtual microseconds

struct MenuLine {
    int y;
    std::string_view text;
};
constexpr std::array<MenuLine, 4> menuLines{{
    {85, "New game"}, {95, "Options"}, {105, "Change palette"}, {115, "Exit"}}};

// The item drawn in the highlight colour while the other three are drawn in
// the plain one; 0 for any other picture.
int highlighted(const std::vector<uint8_t>& picture) {
    int found = 0;
    for (int item = 1; item <= 4; ++item) {
        const MenuLine& line = menuLines[static_cast<std::size_t>(item - 1)];
        if (textMismatch(picture, {10, line.y, line.text, 247}).empty()) {
            if (found != 0) return 0;
            found = item;
        } else if (!textMismatch(picture, {10, line.y, line.text, 240}).empty()) {
            return 0;
        }
    }
    return found;
}

// The whole menu as the player sees it with the given item highlighted.
Page menuPicture(int selection) {
    Page page;
    drawTitleHeader(page);
    drawBigText(page, 10, 68, "Main menu", 245, 2, 1);
    for (int item = 1; item <= 4; ++item) {
        const MenuLine& line = menuLines[static_cast<std::size_t>(item - 1)];
        drawText(page, 10, static_cast<int16_t>(line.y), line.text, item == selection ? 247 : 240);
    }
    return page;
}

bool showsMenu(const std::vector<uint8_t>& picture, int selection) {
    Page expected = menuPicture(selection);
    return std::equal(expected.bytes.begin(), expected.bytes.end(), picture.begin(), picture.end());
}

// Positions of one title dot, one heading dot and one blank pixel of the
// menu's background.
std::array<std::size_t, 3> markPositions() {
    Page title, heading;
    drawTitleHeader(title);
    drawBigText(heading, 10, 68, "Main menu", 245, 2, 1);
    auto firstDot = [](const Page& page) {
        std::size_t i = 0;
        while (page.bytes[i] == 0) ++i;
        return i;
    };
    return {firstDot(title), firstDot(heading), std::size_t{180 * pageWidth + 300}};
}

// The scripted platform, which also records the palette of every shown page
// and can mark backPage after each one: a mark still there in the next shown
// page proves that the background was neither cleared nor drawn again.
class MenuPlatform : public HeadlessPlatform {
public:
    static constexpr uint8_t markColour = 77;
    bool marking = false;
    std::vector<std::array<Rgb6, 256>> palettes;

    void showPage(PictureView pixels) override {
        HeadlessPlatform::showPage(pixels);
        palettes.push_back(palette());
        if (marking) {
            for (std::size_t at : marks_) backPage.bytes[at] = markColour;
        }
    }
    bool marked(std::size_t frame) const {
        for (std::size_t at : marks_) {
            if (frames()[frame].pixels[at] != markColour) return false;
        }
        return true;
    }

private:
    std::array<std::size_t, 3> marks_ = markPositions();
};

class MainMenuTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        installPlatform(&game);
        for (const char* name : {"normal.pal", "bright.pal"}) {
            std::filesystem::copy_file(testing::shippedDataDir() / name, dataDir() / name);
        }
        delayScale = 1000;
        installKeyboard();
        setGraphicsMode();
        paletteName = "normal.pal";
        loadPalette(dataPath + paletteName);
        game.keepFramePixels(true);
    }

    // Runs the menu until the virtual clock reaches `end`.
    void runMenuUntil(int64_t end) {
        game.setTimeLimit(end);
        EXPECT_THROW(mainMenu(), HeadlessTimeout);
    }
    std::vector<int> highlights() const {
        std::vector<int> items;
        for (const auto& frame : game.frames()) items.push_back(highlighted(frame.pixels));
        return items;
    }
    static std::array<Rgb6, 256> shippedPalette(const char* name) {
        testing::PaletteColours colours = testing::readPaletteColours(testing::shippedDataDir() / name);
        std::array<Rgb6, 256> palette{};
        for (std::size_t i = 0; i < 256; ++i) {
            palette[i] = {static_cast<uint8_t>(colours[i].red), static_cast<uint8_t>(colours[i].green),
                          static_cast<uint8_t>(colours[i].blue)};
        }
        return palette;
    }

    // Keys pressed "together" reach the menu in one pass: a pass reads Up,
    // Down and SPACE one key poll (10 us) apart, so each key goes down that
    // much after the one read before it, and the pass that reads the first
    // of them reads the others too.
    void pressTogether(int64_t at, std::initializer_list<uint8_t> keys, int64_t hold) {
        const int64_t step = HeadlessPlatform::pollStepMicroseconds;
        for (uint8_t key : keys) {
            int64_t lag = key == scan::down ? step : key == scan::space ? 2 * step : 0;
            game.tapAt(at + lag, key, hold);
        }
    }

    MenuPlatform game;
};

TEST_F(MainMenuTest, TheFirstPassShowsTheWholeMenuOnNewGameWithoutAKey) {
    fillBox(backPage, 0, 0, 319, 199, 9);  // whatever the last screen left
    runMenuUntil(500 * ms);
    ASSERT_EQ(game.frames().size(), 1u);
    EXPECT_LT(game.frames()[0].at, 1 * ms);

    EXPECT_TRUE(showsMenu(game.screen(), 1));
}

struct Press {
    int64_t at, hold;
    std::vector<uint8_t> keys;  // pressed together, released together
};
struct MoveCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<int> shown;  // the highlighted item of every shown page
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class MenuMoveTest : public MainMenuTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MenuMoveTest, ShowsTheHighlightAfterEveryStep) {
    for (const Press& press : GetParam().presses) {
        for (uint8_t key : press.keys) game.tapAt(press.at, key, press.hold);
    }
    runMenuUntil(4000 * ms);
    EXPECT_EQ(highlights(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuMoveTest,
    ::testing::Values(
        MoveCase{"UpOnNewGameHighlightsExit", {{100 * ms, 50 * ms, {scan::up}}}, {1, 4}},
        MoveCase{"DownOnExitHighlightsNewGame",
                 {{100 * ms, 50 * ms, {scan::up}}, {300 * ms, 50 * ms, {scan::down}}},
                 {1, 4, 1}},
        MoveCase{"DownStepsThroughEveryItem",
                 {{100 * ms, 50 * ms, {scan::down}},
                  {300 * ms, 50 * ms, {scan::down}},
                  {500 * ms, 50 * ms, {scan::down}},
                  {700 * ms, 50 * ms, {scan::up}}},
                 {1, 2, 3, 4, 3}},
        MoveCase{"HoldingDownMovesOneItem", {{100 * ms, 3000 * ms, {scan::down}}}, {1, 2}},
        MoveCase{"UpHeldAtTheStartOpensOnExit", {{0, 50 * ms, {scan::up}}}, {4}},
        MoveCase{"UpAndDownHeldAtTheStartCancel", {{0, 50 * ms, {scan::up, scan::down}}}, {1}},
        MoveCase{"TheArrowsWorkAgainAfterBothAreUp",
                 {{0, 200 * ms, {scan::up, scan::down}}, {500 * ms, 50 * ms, {scan::down}}},
                 {1, 2}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, UpAndDownTogetherCancelWithoutARedraw) {
    pressTogether(100 * ms, {scan::up, scan::down}, 200 * ms);
    runMenuUntil(1000 * ms);
    EXPECT_EQ(highlights(), std::vector<int>{1});
}

TEST_F(MainMenuTest, AMoveRedrawsOnlyTheItemsAndARebuildRedrawsEverything) {
    game.marking = true;
    game.tapAt(100 * ms, scan::down);
    game.tapAt(300 * ms, scan::down);
    game.tapAt(500 * ms, scan::space);  // Change palette rebuilds the screen
    runMenuUntil(1000 * ms);
    ASSERT_EQ(highlights(), (std::vector<int>{1, 2, 3, 3}));
    EXPECT_FALSE(game.marked(0));
    EXPECT_TRUE(game.marked(1));
    EXPECT_TRUE(game.marked(2));
    EXPECT_FALSE(game.marked(3));
}

TEST_F(MainMenuTest, ChangePaletteTwiceGoesBackToNormalAndKeepsTheHighlight) {
    game.tapAt(100 * ms, scan::down);
    game.tapAt(300 * ms, scan::down);
    game.tapAt(500 * ms, scan::space);
    game.tapAt(700 * ms, scan::space);
    runMenuUntil(1000 * ms);
    ASSERT_EQ(highlights(), (std::vector<int>{1, 2, 3, 3, 3}));
    const auto normal = shippedPalette("normal.pal"), bright = shippedPalette("bright.pal");
    ASSERT_NE(normal, bright);
    EXPECT_EQ(game.palettes[2], normal);
    EXPECT_EQ(game.palettes[3], bright);
    EXPECT_EQ(game.palettes[4], normal);
    EXPECT_EQ(paletteName, "normal.pal");
}

TEST_F(MainMenuTest, ASpaceHeldAfterTheSwitchIsNotTakenAsASecondChoice) {
    game.tapAt(100 * ms, scan::down);
    game.tapAt(300 * ms, scan::down);
    game.tapAt(500 * ms, scan::space, 2000 * ms);
    runMenuUntil(4000 * ms);
    EXPECT_EQ(paletteName, "bright.pal");
    EXPECT_EQ(game.palette(), shippedPalette("bright.pal"));
    ASSERT_EQ(highlights(), (std::vector<int>{1, 2, 3, 3}));
    EXPECT_GE(game.frames()[3].at, 2500 * ms);  // rebuilt once SPACE is up
}

// The menu with the screens it starts, on the shipped data files.
class MainMenuScreensTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(testing::shippedDataDir())) {
            std::filesystem::copy_file(entry.path(), dataDir() / entry.path().filename(),
                                       std::filesystem::copy_options::skip_existing);
        }
    }
    // The first shown page from `from` on that has the screen heading drawn
    // at (10, 65), as the options screen and the setup dialog draw theirs.
    std::size_t firstWithHeading(std::string_view heading, std::size_t from = 0) const {
        for (std::size_t i = from; i < game.frames().size(); ++i) {
            if (textMismatch(game.frames()[i].pixels, {10, 65, heading, 247, 2, 1}).empty()) return i;
        }
        return game.frames().size();
    }
};

TEST_F(MainMenuScreensTest, SpaceWithDownOnNewGameOpensOptionsAfterTheReleaseAndComesBackToNewGame) {
    pressTogether(100 * ms, {scan::down, scan::space}, 200 * ms);
    game.tapAt(600 * ms, scan::up);      // Terrain type to Done
    game.tapAt(800 * ms, scan::space);   // Done
    runMenuUntil(1500 * ms);

    const auto& frames = game.frames();
    std::size_t options = firstWithHeading("Options");
    ASSERT_EQ(options, 2u);
    EXPECT_TRUE(showsMenu(frames[1].pixels, 2));
    EXPECT_GE(frames[options].at, 300 * ms);  // once every key was up
    ASSERT_GE(frames.size(), 4u);
    EXPECT_TRUE(showsMenu(frames.back().pixels, 1));
    EXPECT_GE(frames.back().at, 800 * ms);
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "options.cfg"));
}

TEST_F(MainMenuScreensTest, AfterAnAbandonedMatchTheMenuIsRebuiltOnNewGame) {
    game.tapAt(100 * ms, scan::space);  // New game
    game.typeAt(300 * ms, "2");
    game.typeAt(400 * ms, "n");
    game.tapAt(3000 * ms, scan::escape);
    runMenuUntil(4000 * ms);

    const auto& frames = game.frames();
    std::size_t setup = firstWithHeading("New game");
    ASSERT_LT(setup, frames.size());
    EXPECT_EQ(lastPlayer, 1);
    EXPECT_TRUE(showsMenu(frames.back().pixels, 1));
    EXPECT_GE(frames.back().at, 3000 * ms);
    EXPECT_FALSE(showsMenu(frames[frames.size() - 2].pixels, 1));  // the battlefield before it
}

}  // namespace
}  // namespace volmark
