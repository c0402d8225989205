/*
 * Turns the text of a key script into a list of inputs timed in whole microseconds, and queues
 * that list on a scripted machine. Reading goes line by line: the key word or the typed text is
 * decoded first, and an input is added only when that succeeds. The list is in time order once the
 * reader returns, and shifting it keeps that order.
 */
#include "program/session/key_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/set1.hpp"

namespace volmark::testing {

namespace {

bool keyCode(const std::string& word, uint8_t& code) {
    static const std::map<std::string, uint8_t> names{{"space", set1::space}, {"enter", set1::enter},
                                                      {"escape", set1::escape}, {"up", set1::up},
                                                      {"down", set1::down}};
    if (auto named = names.find(word); named != names.end()) {
        code = named->second;
        return true;
    }
    // A number at or above set1::codeCount is turned down below, but `code` has been overwritten
    // by then, so it counts only when this returns true.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 3) return false;
    const int value = std::stoi(word);
    code = static_cast<uint8_t>(value);
    return value < set1::codeCount;
}

bool unescape(const std::string& text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            case '\\': out += '\\'; break;
            case 'x':
                // `i` stands on the x and two more characters must follow: in \x41 it is 1 and the
                // length 4, so 1 + 2 is still inside.
                if (i + 2 >= text.size()) return false;
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
                break;
            default: return false;
        }
    }
    return !out.empty();
}

// Stable, so inputs of the same time keep the order they were added in: a tap held for 0 still
// presses before it releases.
void sortByTime(std::vector<ScriptedInput>& inputs) {
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const ScriptedInput& a, const ScriptedInput& b) { return a.at < b.at; });
}

}  // namespace

// A tap at 1'000'000 held for 50'000 releases at 1'050'000; sorting puts inputs that fall between
// the two in their place.
void KeyScript::addTap(int64_t at, uint8_t code, int64_t hold) {
    inputs.push_back({at, false, code, {}});
    inputs.push_back({at + hold, false, set1::released(code), {}});
    sortByTime(inputs);
}

void KeyScript::addType(int64_t at, std::string text) {
    inputs.push_back({at, true, 0, std::move(text)});
    sortByTime(inputs);
}

KeyScript KeyScript::shifted(int64_t by) const {
    KeyScript moved = *this;
    for (ScriptedInput& input : moved.inputs) input.at += by;
    return moved;
}

void KeyScript::load(ScriptedMachine& machine) const {
    machine.startSeconds = clock;
    for (const ScriptedInput& input : inputs) {
        if (input.typed) {
            machine.typeAt(input.at, input.text);
        } else if (set1::isRelease(input.byte)) {
            // The stored byte carries the release bit, while releaseAt is given the plain key
            // code.
            machine.releaseAt(input.at, static_cast<uint8_t>(input.byte - set1::releaseBit));
        } else {
            machine.pressAt(input.at, input.byte);
        }
    }
}

KeyScript readKeyScript(const std::filesystem::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    KeyScript script;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string first, action, argument;
        if (!(words >> first) || first[0] == '#') continue;
        if (first == "clock") {
            words >> script.clock;
            continue;
        }
        // The added 0.5 rounds to the nearest microsecond: 12.3457 becomes 12345.7, then 12346.
        const int64_t at = static_cast<int64_t>(std::stod(first) * 1000.0 + 0.5);
        bool good = static_cast<bool>(words >> action >> argument);
        uint8_t code = 0;
        std::string typed;
        if (good && action == "type") {
            // The argument is a single word, so a space to be typed has to be written as \x20.
            good = unescape(argument, typed);
            if (good) script.addType(at, typed);
        } else if (good && keyCode(argument, code)) {
            double hold = 50;
            if (action == "press") script.inputs.push_back({at, false, code, {}});
            if (action == "release") script.inputs.push_back({at, false, set1::released(code), {}});
            if (action == "tap") {
                // With no HOLD on the line nothing is extracted, and the 50 stands.
                words >> hold;
                script.addTap(at, code, static_cast<int64_t>(hold * 1000.0 + 0.5));
            }
            good = action == "press" || action == "release" || action == "tap";
        } else {
            good = false;
        }
        EXPECT_TRUE(good) << path << ":" << number << ": " << line;
        // EXPECT_TRUE lets the function run on, so it takes this return to drop the inputs read so
        // far.
        if (!good) return {};
    }
    sortByTime(script.inputs);
    return script;
}

}  // namespace volmark::testing
