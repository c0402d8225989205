#pragma once
// The backend core with events pushed in by hand, for the tests of the core
// and of the key table.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend_core.hpp"
#include "platform/backend/key_table.hpp"
#include "platform/web/typed_keys.hpp"

namespace volmark {

// The core with events pushed in by hand: the translation of a key event to
// the table's bytes and the typed queue, as the desktop and the browser
// backends make it.
class PushedKeysBackend : public BackendCore {
public:
    std::vector<uint8_t> bytes;
    int polls = 0;

    // What the desktop does with an SDL key event, and what the browser does
    // with a page key event (web_platform.cpp's handleKey).
    void usageEvent(int usage, bool press, bool repeat = false) { keyEvent(keyForUsage(usage), press, repeat); }
    void codeEvent(std::string_view code, bool press, bool repeat = false) {
        keyEvent(keyForCode(code), press, repeat);
    }
    // With the table off: the desktop types the row's own bytes at the
    // press and the system's character when its text event comes.
    void desktopTypes(int usage, bool numLock, std::string_view systemText) {
        const KeyRow& row = *keyForUsage(usage);
        if (typesSystemText(row, numLock)) {
            queueTypedText(systemText);
        } else {
            queueTyped(typedBytes(row, numLock));
        }
    }
    void browserTypes(std::string_view code, bool numLock, std::string_view key) {
        for (std::string& typed : web::typedKeys({keyForCode(code), key, numLock, false}, web::LockCorrection{})) {
            queueTyped(std::move(typed));
        }
    }
    std::vector<std::string> typedAnswers() {
        std::vector<std::string> answers;
        for (std::string answer = readTypedKey(); !answer.empty(); answer = readTypedKey()) {
            answers.push_back(answer);
        }
        return answers;
    }
    void capture() {
        captureKeys([this](uint8_t byte) { bytes.push_back(byte); });
    }
    using BackendCore::releaseHeldKeys;
    using BackendCore::pressSeen;
    using BackendCore::beginKeyWait;

    double secondsSinceMidnight() override { return 0; }
    void waitMicroseconds(int64_t) override {}
    void waitForKeyPress(double) override {}

    // Events the next pump finds: any number, as a pump takes all that wait.
    std::vector<std::function<void()>> pending;
    using BackendCore::noteActivity;
    using BackendCore::queueTypedText;

private:
    bool pump() override {
        const bool found = !pending.empty();
        for (auto& event : pending) event();
        pending.clear();
        return found;
    }
    bool idleWait() override {
        ++polls;
        return false;
    }
    void mirrorLine(const std::string&, ConsoleStream) override {}
};

}  // namespace volmark
