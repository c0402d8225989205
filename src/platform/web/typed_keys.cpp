#include "platform/web/typed_keys.hpp"

#include <algorithm>

#include "platform/backend/pc_charset.hpp"
#include "platform/set1.hpp"

namespace volmark::web {

namespace {

// A key value that names a key ("Dead", "Unidentified", "ArrowUp", "F1")
// rather than the characters it types: more than one character, all ASCII
// letters and digits, the first a capital.
bool namesAKey(std::string_view value) {
    return value.size() > 1 && value[0] >= 'A' && value[0] <= 'Z' &&
           std::all_of(value.begin(), value.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// Each character of UTF-8 text that the PC character set has, as its byte.
std::vector<std::string> typedCharacters(std::string_view utf8) {
    std::vector<std::string> keys;
    for (char byte : pcBytesFromUtf8(utf8)) keys.emplace_back(1, byte);
    return keys;
}

}  // namespace

void LockCorrection::notePress(const KeyRow& key) {
    if (key.key.prefixed) {
        return;
    }
    if (key.key.code == set1::capsLock) caps_ = !caps_;
    if (key.key.code == set1::numLock) num_ = !num_;
}

std::vector<std::string> typedKeys(const KeyPress& press, const LockCorrection& locks) {
    const KeyRow& key = *press.key;
    // NumLock as the player holds it: the system's, less the presses the
    // key table received.
    const bool numLock = press.numLock != locks.numFlipped();
    if (!typesSystemText(key, numLock)) {
        const std::string bytes = typedBytes(key, numLock);
        return bytes.empty() ? std::vector<std::string>{} : std::vector<std::string>{bytes};
    }
    if (press.command) {
        return {};
    }
    if (namesAKey(press.character)) {
        // A keypad key the system reports by its cursor name, with NumLock
        // off there but on for the player, types its own character.
        if (key.typing == Typing::keypad) {
            return typedCharacters(std::string(1, keypadCharacter(key)));
        }
        return {};
    }
    // Caps Lock turns letters, not the keypad.
    const std::string text(press.character);
    return typedCharacters(locks.capsFlipped() && key.typing == Typing::text ? otherCaseText(text) : text);
}

}  // namespace volmark::web
