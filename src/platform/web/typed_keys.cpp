#include "platform/web/typed_keys.hpp"

#include "platform/backend/pc_charset.hpp"
#include "platform/set1.hpp"

namespace volmark::web {

namespace {

// The character of a keypad key while NumLock is on, for presses the system
// reports with NumLock off (its name, such as "ArrowUp", then comes instead).
char32_t keypadCharacter(uint8_t code) {
    switch (code) {
        case 71: return U'7';
        case set1::up: return U'8';
        case 73: return U'9';
        case 75: return U'4';
        case 76: return U'5';
        case 77: return U'6';
        case 79: return U'1';
        case set1::down: return U'2';
        case 81: return U'3';
        case 82: return U'0';
        case 83: return U'.';
        default: return 0;
    }
}

std::string pcByte(char32_t character) {
    if (character == 0) {
        return {};
    }
    const std::optional<uint8_t> code = pcCodeFor(character);
    return code ? std::string(1, static_cast<char>(*code)) : std::string{};
}

std::string extendedBytes(const KeyCode& key) { return std::string{'\0', static_cast<char>(key.code)}; }

}  // namespace

void LockCorrection::notePress(const KeyCode& key) {
    if (key.prefixed) {
        return;
    }
    if (key.code == set1::capsLock) caps_ = !caps_;
    if (key.code == set1::numLock) num_ = !num_;
}

std::string typedBytes(const KeyPress& press, const LockCorrection& locks) {
    const KeyCode& key = press.key;
    switch (key.typing) {
        case Typing::nothing:
            return {};
        case Typing::control:
            return std::string(1, static_cast<char>(key.controlByte));
        case Typing::extended:
            return extendedBytes(key);
        case Typing::keypad: {
            if (press.numLock == locks.numFlipped()) {
                return extendedBytes(key);
            }
            if (press.command) {
                return {};
            }
            const char32_t reported = singleCharacter(press.character);
            return pcByte(reported != 0 ? reported : keypadCharacter(key.code));
        }
        case Typing::text:
            break;
    }
    if (press.command) {
        return {};
    }
    char32_t character = singleCharacter(press.character);
    if (locks.capsFlipped()) {
        character = otherCase(character);
    }
    return pcByte(character);
}

}  // namespace volmark::web
