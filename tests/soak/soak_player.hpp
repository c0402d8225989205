#pragma once
// A random player for whole sessions: the scripted backend, which looks at
// every picture the game shows, checks it, and answers it with keys drawn
// from a seeded generator, scheduled from the picture's own virtual time.
// The game polls a key table, so a fixed script could not follow it; this
// player reacts to each screen instead, and ends the session through Exit.

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/page.hpp"
#include "platform/headless/headless_platform.hpp"

namespace volmark::soak {

// A broken invariant; thrown out of the game's own code to stop the session.
struct SoakFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SessionCounts {
    int matches = 0, shots = 0, decided = 0, optionVisits = 0, paletteSwitches = 0;
    int64_t frames = 0;
};

class SoakPlayer : public HeadlessPlatform {
public:
    explicit SoakPlayer(uint64_t seed);

    void showPage(PictureView pixels) override;

    // The player chose Exit: only the credits may end the session now.
    bool exitChosen() const { return screen_ == Screen::credits; }
    const SessionCounts& counts() const { return counts_; }

private:
    enum class Screen { menu, options, setup, battle, result, credits };
    enum class Phase { battlefield, banner, aim, power, shot };

    // Scheduling: every key goes down after the last one scheduled is up.
    int64_t after(int64_t minGap, int64_t maxGap);
    void tap(uint8_t code, int64_t minGap, int64_t maxGap, int64_t minHold, int64_t maxHold);
    void battleTap(uint8_t code, int64_t minGap, int64_t maxGap);
    int64_t between(int64_t low, int64_t high);
    bool chance(double p);
    [[noreturn]] void fail(const std::string& what) const;

    void onMenu(int highlighted);
    void chooseMenuItem(int item);
    void onOptions();
    void onSetup();
    void scriptSetup();
    std::string randomNameKey();
    void onBattle(PictureView pixels);
    void onBanner();
    void onAim();
    void onPower(int power);
    void onShotFrame(PictureView pixels);
    void onResult();
    void startMatchChecks();
    void checkGuns(const uint8_t* picture) const;
    bool stripIsBanner(PictureView pixels);
    bool stripIsClear(PictureView pixels) const;
    bool stripIsBar(PictureView pixels, int power) const;

    std::mt19937_64 rng_;
    int64_t busyUntil_ = 0;
    int64_t lastKeyFrame_ = 0;  // the frame count when the last key was scheduled
    SessionCounts counts_;
    Screen screen_ = Screen::menu;
    bool menuExpected_ = true;  // the next picture may be the menu

    // Menu.
    std::vector<int> visits_;   // items still to choose, Exit last
    int menuTarget_ = 0;        // 0: none chosen yet on this menu
    int expectedNext_ = 1;      // the item the next menu picture highlights
    std::string expectedPalette_ = "normal.pal";

    // Options screen.
    int optionRow_ = 1, editsLeft_ = 0;

    // Setup dialog.
    bool setupScripted_ = false;
    int expectedLastPlayer_ = 0;
    std::vector<std::string> expectedNames_;

    // Battle.
    Phase phase_ = Phase::battlefield;
    int shotsLeft_ = 0;
    bool spaceSent_ = false, escSent_ = false, shotCut_ = false, shotFired_ = false;
    int aimFrames_ = 0, aimTarget_ = 0, power_ = 0, powerTarget_ = 0, shotFrames_ = 0, escFrame_ = -1;
    int bannerPlayer_ = -1;
    Page bannerStrip_;
    std::vector<bool> shotColour_;       // colours a flight or blast may leave in the strip
    std::vector<uint8_t> lastShotFrame_;  // for the check after a deciding shot
    int resultFrames_ = 0;
};

}  // namespace volmark::soak
