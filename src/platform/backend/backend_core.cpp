/*
 * Keeps the display memory and turns a backend's key events into set-1 bytes for the installed
 * sink. Key events pass through keyEvent and deliverKey to sendKey, which records in held_ what
 * the sink has been told; typed keys take a separate queue that readTypedKey empties while no sink
 * is set. Polls drive the rest: they age the presses whose releases may be held back, and they
 * count towards the idle wait.
 */
#include "platform/backend/backend_core.hpp"

#include <cstring>

#include "platform/backend/display_colours.hpp"
#include "platform/backend/pc_charset.hpp"
#include "platform/set1.hpp"

namespace volmark {

BackendCore::BackendCore() : colours_(defaultRgb888Colours()) {}

// Display.

void BackendCore::setGraphicsMode() {
    // The colour table goes back to its defaults here, so a palette has to be set after the mode,
    // not before.
    graphics_ = true;
    display_.fill(0);
    colours_ = defaultRgb888Colours();
    pictureRow_ = 0;
    console_.clear();
    consoleChanged();
    pictureChanged();
}

void BackendCore::setTextMode() {
    graphics_ = false;
    console_.clear();
    consoleChanged();
}

void BackendCore::showPage(PictureView pixels) {
    std::memcpy(display_.data(), pixels.data(), display_.size());
    noteActivity();
    pictureChanged();
}

void BackendCore::setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    colours_[index] = rgb888(red, green, blue);
    pictureChanged();
}

void BackendCore::clearTextConsole() {
    console_.clear();
    pictureRow_ = 0;
    consoleChanged();
}

void BackendCore::printLine(std::string_view bytes, ConsoleStream stream) {
    mirrorLine(utf8FromPcBytes(bytes), stream);
    // The grid keeps the lines in both modes, so a backend can show them as
    // text; in graphics mode they are also drawn over the picture, as the
    // BIOS writes text in the 256-colour mode: 8x8 cells, 40 to a row.
    console_.printLine(bytes);
    if (graphics_) {
        auto write = [this](int row, std::string_view chunk) {
            drawPictureTextRow(display_, row, chunk, pictureTextColour);
        };
        auto scroll = [this] { scrollPictureText(display_); };
        printWrapped(bytes, pictureTextColumns, consoleRows, pictureRow_, write, scroll);
        pictureChanged();
    }
    consoleChanged();
}

std::string BackendCore::consoleText() const {
    std::string lines;
    std::string pending;
    for (int row = 0; row < consoleRows; ++row) {
        std::string cells;
        for (int column = 0; column < consoleColumns; ++column) {
            cells += static_cast<char>(console_.cell(row, column));
        }
        // For a row of spaces find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
        // erased.
        cells.erase(cells.find_last_not_of(' ') + 1);
        pending += utf8FromPcBytes(cells) + "\n";
        // Blank rows wait in pending until a later row has text: "A", blank, "B" gives all three
        // lines, while trailing blanks are dropped.
        if (!cells.empty()) {
            lines += pending;
            pending.clear();
        }
    }
    return lines;
}

// Keyboard.

void BackendCore::captureKeys(KeySink sink) {
    // Held releases must go out while the old sink is still in place; the new one then starts with
    // no key counted as held.
    deliverHeldReleases(true);
    tableGoingOn(!capturing());
    held_.reset();
    sink_ = std::move(sink);
}

void BackendCore::releaseKeys() {
    if (capturing()) {
        deliverHeldReleases(true);
        // Called before the sink is cleared, so capturing() is still true inside the hook.
        tableGoingOff();
    }
    sink_ = nullptr;
    held_.reset();
    releaseHeld_.reset();
    tableOff();
    // Nothing typed while the table was on may reach the typed input.
    typed_.clear();
}

void BackendCore::pollEvents() {
    // Ageing comes before pump, so a press taken by this poll starts at 0. If its release comes in
    // the same pump, the fifth poll after this one delivers it.
    if (keepTaps_) {
        deliverHeldReleases(false);
    }
    noteIdle(pump());
}

std::string BackendCore::readTypedKey() {
    beforeTypedRead();
    const bool found = pump();
    // Tested after pump, which may just have queued a key. With the table on the answer is empty
    // whatever the queue holds.
    if (capturing() || typed_.empty()) {
        noteIdle(found);
        return {};
    }
    std::string key = std::move(typed_.front());
    typed_.pop_front();
    noteActivity();
    return key;
}

void BackendCore::keyEvent(const KeyRow* row, bool press, bool repeat) {
    // Noted before the null test, so a key the table lacks still ends a key wait.
    if (press && !repeat) {
        notePress();
    }
    if (row == nullptr) {
        return;
    }
    if (row->pause) {
        // No code of its own: the sequence at once, when it goes down.
        if (capturing() && press && !repeat) {
            deliverPause();
        }
        return;
    }
    // Auto-repeat comes as further presses: the table just writes 1 again.
    deliverKey(row->key, press);
}

void BackendCore::deliverKey(Set1Key key, bool press) {
    if (!capturing()) {
        return;
    }
    const auto slot = static_cast<std::size_t>(slotOf(key));
    if (press) {
        // sendKey clears the held bit, so the test below sees a fresh press and restarts its
        // count.
        if (releaseHeld_.test(slot)) {
            // The held release first, so that this press is a press again.
            releaseHeld_.reset(slot);
            sendKey(key, false);
        }
        // Auto-repeat finds the key already held and leaves the count alone; otherwise repeats
        // would keep setting it back to 0.
        if (!held_.test(slot)) {
            pollsSincePress_[slot] = 0;
        }
    } else if (keepTaps_ && held_.test(slot) && pollsSincePress_[slot] < pollsBeforeRelease) {
        // Released after two polls, for example, the key stays down for three more.
        releaseHeld_.set(slot);
        return;
    }
    sendKey(key, press);
}

void BackendCore::sendKey(Set1Key key, bool press) {
    held_.set(static_cast<std::size_t>(slotOf(key)), press);
    if (key.prefixed) {
        sink_(set1::prefix);
    }
    sink_(press ? key.code : set1::released(key.code));
}

void BackendCore::deliverPause() {
    // Either Ctrl counts: the right one has the left one's code with the prefix. Pause itself is
    // not entered in held_.
    const bool ctrlDown = held({false, set1::leftCtrl}) || held({true, set1::leftCtrl});
    for (uint8_t byte : set1::pauseKeyBytes(ctrlDown)) {
        sink_(byte);
    }
}

void BackendCore::releaseHeldKeys() {
    if (!capturing()) {
        return;
    }
    // Keys with a release held back are still set in held_, so the loop below releases them too,
    // once each.
    releaseHeld_.reset();
    for (int slot = 0; slot < keySlots; ++slot) {
        if (held_.test(static_cast<std::size_t>(slot))) {
            sendKey(keyInSlot(slot), false);
        }
    }
}

void BackendCore::deliverHeldReleases(bool all) {
    if (!capturing()) {
        return;
    }
    for (std::size_t slot = 0; slot < held_.size(); ++slot) {
        if (!held_.test(slot)) {
            continue;
        }
        // The count stops at pollsBeforeRelease, so a key held for long cannot overflow its byte.
        if (pollsSincePress_[slot] < pollsBeforeRelease) {
            ++pollsSincePress_[slot];
        }
        if (releaseHeld_.test(slot) && (all || pollsSincePress_[slot] >= pollsBeforeRelease)) {
            releaseHeld_.reset(slot);
            sendKey(keyInSlot(static_cast<int>(slot)), false);
        }
    }
}

void BackendCore::queueTyped(std::string key) {
    // An empty string is readTypedKey's answer for no key, so it is not queued. When the queue is
    // full the newest key is the one lost.
    if (!key.empty() && typed_.size() < typedQueueLimit) {
        typed_.push_back(std::move(key));
    }
}

void BackendCore::queueTypedText(std::string_view utf8) {
    for (char byte : pcBytesFromUtf8(utf8)) {
        queueTyped(std::string(1, byte));
    }
}

void BackendCore::noteIdle(bool foundSomething) {
    if (foundSomething) {
        idlePolls_ = 0;
    } else if (idlePolls_ < idlePollLimit) {
        ++idlePolls_;
    } else {
        // Reached on the 65th empty poll in a row. If the wait brings no input the count stays at
        // the limit, so the next empty poll waits again.
        if (idleWait()) {
            idlePolls_ = 0;
        }
        return;
    }
    busyPoll();
}

}  // namespace volmark
