#include "battle/setup_dialog.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "display/keyboard.hpp"
#include "display/raster.hpp"
#include "display/text.hpp"
#include "platform/platform.hpp"
#include "shell/shared/pause.hpp"
#include "shell/shared/state.hpp"

namespace volmark {

namespace {

constexpr std::size_t longestName = 10;
constexpr char backspace = 8, enter = 13;

enum class Answer { typedNames, defaultNames };

// The next typed key; a tight poll with no delay between the asks.
std::string nextTypedKey() {
    for (;;) {
        std::string key = platform().readTypedKey();
        if (!key.empty()) {
            return key;
        }
    }
}

// The digit of a player's number (1 to 6) as a character.
char digitOf(int number) { return static_cast<char>('0' + number); }

// "Player #3 name: " followed by the given name.
std::string nameLine(int number, std::string_view name) {
    return std::string("Player #") + digitOf(number) + " name: " + std::string(name);
}

int16_t lineY(int row) { return static_cast<int16_t>(80 + 10 * row); }

void drawNewGame() {
    fillBox(backPage, 0, 65, 319, 199, 0);
    drawBigText(backPage, 10, 65, "New game", 247, 2, 1);
    drawText(backPage, 10, 80, "Input number of players (2-6):", 247);
    copyToScreen(backPage);
}

// Only the digits 2 to 6 count; everything else is passed over unseen.
int16_t askLastPlayer() {
    for (;;) {
        std::string key = nextTypedKey();
        if (key.size() == 1 && key[0] >= '2' && key[0] <= '6') {
            return static_cast<int16_t>(key[0] - '1');
        }
    }
}

// Y or N in either case; the key is returned as typed, for the echo.
std::string askNamesWanted() {
    for (;;) {
        std::string key = nextTypedKey();
        if (key == "y" || key == "Y" || key == "n" || key == "N") {
            return key;
        }
    }
}

void drawQuestion() {
    drawText(backPage, 10, 80, std::string("Input number of players (2-6): ") + digitOf(lastPlayer + 1), 240);
    drawText(backPage, 10, 90, "Do you want to enter", 247);
    drawText(backPage, 10, 100, "their names too? (y/n):", 247);
    copyToScreen(backPage);
}

void drawAnswerEcho(const std::string& key) {
    drawText(backPage, 10, 90, "Do you want to enter", 240);
    drawText(backPage, 10, 100, "their names too? (y/n): " + key, 240);
    copyToScreen(backPage);
}

// The entry screen of player i: its empty line and, above it, the lines of
// the two players before it with their stored names.
void drawEntryStart(int i) {
    drawText(backPage, 10, lineY(i), nameLine(i + 1, ""), 247);
    if (i >= 1) {
        drawText(backPage, 10, lineY(i - 1), nameLine(i, nameField(players[static_cast<std::size_t>(i - 1)])), 244);
    }
    if (i >= 2) {
        drawText(backPage, 10, lineY(i - 2), nameLine(i - 1, nameField(players[static_cast<std::size_t>(i - 2)])),
                 240);
    }
    copyToScreen(backPage);
}

void redrawNameLine(int i, const std::string& name) {
    fillBox(backPage, 10, lineY(i), 319, static_cast<int16_t>(lineY(i) + 7), 0);
    drawText(backPage, 10, lineY(i), nameLine(i + 1, name), 247);
    copyToScreen(backPage);
}

// Applies one typed key to the name; returns true on Enter. Keys without a
// character and control characters other than Backspace and Enter change
// nothing.
bool applyKey(std::string& name, const std::string& key) {
    if (key.size() != 1) {
        return false;
    }
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == backspace) {
        if (!name.empty()) {
            name.pop_back();
        }
    } else if (code == enter) {
        return true;
    } else if (code >= 32 && name.size() < longestName) {
        name.push_back(key[0]);
    }
    return false;
}

// Every key taken, ignored or not, redraws the line and costs a pause.
std::string typeName(int i) {
    drawEntryStart(i);
    std::string name;
    bool finished = false;
    while (!finished) {
        std::string key = nextTypedKey();
        finished = applyKey(name, key);
        redrawNameLine(i, name);
        pause(100);
    }
    return name;
}

void storeName(Player& player, const std::string& name) {
    player.name.fill(' ');
    std::copy_n(name.begin(), std::min(name.size(), longestName), player.name.begin());
}

void enterNames(Answer answer) {
    fillBox(backPage, 0, 80, 319, 199, 0);
    for (int i = 0; i <= lastPlayer; ++i) {
        Player& player = players[static_cast<std::size_t>(i)];
        std::string name;
        if (answer == Answer::typedNames) {
            name = typeName(i);
            player.nameLength = static_cast<int16_t>(name.size());
        }
        if (name.empty()) {
            name = std::string("Player ") + digitOf(i + 1);
            player.nameLength = 8;
        }
        storeName(player, name);
    }
}

}  // namespace

void setupDialog() {
    // Typed characters reach the game only while the key table is off.
    removeKeyboard();
    drawNewGame();
    lastPlayer = 0;  // unanswered
    lastPlayer = askLastPlayer();
    drawQuestion();
    std::string key = askNamesWanted();
    drawAnswerEcho(key);
    pause(500);
    enterNames(key == "y" || key == "Y" ? Answer::typedNames : Answer::defaultNames);
    pause(100);
    fillBox(backPage, 0, 65, 319, 199, 0);
    drawBigText(backPage, 10, 65, "Generating level... ", 242, 2, 1);
    copyToScreen(backPage);
    installKeyboard();
}

}  // namespace volmark
