#pragma once
// What a key press types while the key table is off, from the browser's
// report of the press: its key (KeyboardEvent.code, a row of the key table)
// and the character it gives (KeyboardEvent.key) under the lock keys as the
// system holds them.
//
// The key table saves the lock keys when it goes on and puts them back when
// it goes off, so that a CapsLock or NumLock pressed during a match does not
// change what the player types afterwards. A page cannot set the lock keys,
// so it counts the lock presses that arrive while the table is on instead
// and types as if they had not happened.

#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/key_table.hpp"

namespace volmark::web {

// The lock presses the key table received and that typing undoes.
class LockCorrection {
public:
    // A key press that reached the key table (not its repeats).
    void notePress(const KeyRow& key);
    // Whether letters type in the other case, and the keypad the other way,
    // than the system's lock state says.
    bool capsFlipped() const { return caps_; }
    bool numFlipped() const { return num_; }

private:
    bool caps_ = false;
    bool num_ = false;
};

struct KeyPress {
    const KeyRow* key = nullptr;
    std::string_view character;  // KeyboardEvent.key: the characters typed, or a key name
    bool numLock = false;        // the system's NumLock during the press
    bool command = false;        // Ctrl or Meta held (not as AltGr): a shortcut, not typing
};

// The typed-character source's answers for the press, one entry each: none
// when it types nothing; one byte of the PC character set for each
// character the browser reports that the PC character set has (Backspace 8,
// Tab 9, Enter 13, Escape 27 for those keys); or "\0" followed by the set-1
// code for keys without a character. The desktop types what the system
// reports in the same way, so a key value of several characters types each.
std::vector<std::string> typedKeys(const KeyPress& press, const LockCorrection& locks);

}  // namespace volmark::web
