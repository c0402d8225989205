#include "display/keyboard.hpp"

#include <array>

#include "platform/platform.hpp"

namespace volmark {

namespace {

// One byte per entry, written whole by the handler and read whole by keyDown.
std::array<uint8_t, set1::codeCount> keyTable{};
bool installed = false;

}  // namespace

void keyHandler(uint8_t byte) {
    // Bytes below 128 are presses; the others release entry byte - 128. The
    // cursor block's prefix byte (224) therefore clears entry 96.
    if (!set1::isRelease(byte)) {
        keyTable[byte] = 1;
    } else {
        keyTable[byte - set1::releaseBit] = 0;
    }
}

void installKeyboard() {
    if (installed) {
        return;
    }
    platform().captureKeys(&keyHandler);
    installed = true;
}

void removeKeyboard() {
    if (!installed) {
        return;
    }
    platform().releaseKeys();
    keyTable.fill(0);
    installed = false;
}

int16_t keyDown(int16_t code) {
    platform().pollEvents();
    if (code < 0 || code >= set1::codeCount) {
        return 0;
    }
    return keyTable[static_cast<std::size_t>(code)];
}

void waitForKeysUp(std::initializer_list<int16_t> codes) {
    auto anyDown = [codes] {
        for (int16_t code : codes) {
            if (keyDown(code) != 0) {
                return true;
            }
        }
        return false;
    };
    while (anyDown()) {
    }
}

bool keyboardInstalled() { return installed; }

void resetKeyboard() {
    keyTable.fill(0);
    installed = false;
}

}  // namespace volmark
