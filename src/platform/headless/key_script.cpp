/*
 * Parses the text of a key script into a list of inputs sorted by time and plays it into a
 * ScriptedMachine. readKeyScript() passes line after line to readLine(), which handles blank
 * lines, comments and the clock itself and leaves the timed ones to readAction(). The helpers
 * return false for a word they cannot take, and one such line gives up the whole script, so a
 * value half written on failure does not reach the caller. Words are split at white space: a space
 * in typed text has to be written \x20.
 */
#include "platform/headless/key_script.hpp"

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/set1.hpp"

namespace volmark {

namespace {

bool keyCode(const std::string& word, uint8_t& code) {
    static const std::map<std::string, uint8_t> names{{"space", set1::space}, {"enter", set1::enter},
                                                      {"escape", set1::escape}, {"up", set1::up},
                                                      {"down", set1::down}};
    if (auto named = names.find(word); named != names.end()) {
        code = named->second;
        return true;
    }
    // At most three digits keep std::stoi from overflowing and throwing; the range is checked
    // after the conversion.
    if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    const int value = std::stoi(word);
    code = static_cast<uint8_t>(value);
    return value < set1::codeCount;
}

bool hexDigits(const std::string& digits) {
    return digits.size() == 2 && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Appends the plain bytes to `out`: the three characters \0H become two, NUL and H. Fails on an
// unknown escape, a backslash at the end, and a text that comes out empty.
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
            case 'x': {
                // substr() gives fewer than two characters near the end, which hexDigits()
                // refuses; \x1B becomes the byte 27.
                const std::string digits = text.substr(i + 1, 2);
                if (!hexDigits(digits)) return false;
                out += static_cast<char>(std::stoi(digits, nullptr, 16));
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return !out.empty();
}

// A word that is a number and nothing else, from 0 to `most`.
bool readNumber(const std::string& word, double most, double& out) {
    // Reaching the end of the word shows that nothing followed the number: 12 passes, 12x does
    // not.
    std::istringstream in(word);
    return in >> out && in.eof() && out >= 0 && out <= most;
}

// Virtual microseconds from a script's milliseconds; false for what is no
// number or no time.
bool microseconds(const std::string& word, int64_t& out) {
    double milliseconds = 0;
    if (!readNumber(word, 1e12, milliseconds)) return false;
    // Adding 0.5 rounds to the nearest: 12.3456 ms is 12345.6 us, kept as 12346. The 1e12 bound
    // keeps the result, and a hold added to it, far inside int64_t.
    out = static_cast<int64_t>(milliseconds * 1000.0 + 0.5);
    return true;
}

// Nothing more on the line.
bool ended(std::istringstream& words) {
    std::string more;
    return !(words >> more);
}

// One timed line's action ("press", "release", "tap" or "type") into the script.
bool readAction(int64_t at, std::istringstream& words, KeyScript& script) {
    std::string action, argument;
    if (!(words >> action >> argument)) return false;
    if (action == "type") {
        std::string typed;
        if (!unescape(argument, typed) || !ended(words)) return false;
        script.addType(at, std::move(typed));
        return true;
    }
    uint8_t code = 0;
    if (!keyCode(argument, code)) return false;
    // Only a tap may have a third word, the hold, which is read below.
    if (action != "tap" && !ended(words)) return false;
    if (action == "press") {
        script.addPress(at, code);
    } else if (action == "release") {
        script.addRelease(at, code);
    } else if (action == "tap") {
        std::string holdWord;
        int64_t hold = 50'000;
        // Without a hold word the 50'000 stands. "200 tap space 30" presses at 200'000 and
        // releases at 230'000.
        if (words >> holdWord && (!microseconds(holdWord, hold) || !ended(words))) return false;
        script.addTap(at, code, hold);
    } else {
        return false;
    }
    return true;
}

bool readLine(const std::string& line, KeyScript& script) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') return true;
    if (first == "clock") {
        std::string seconds;
        return words >> seconds && readNumber(seconds, 86400.0, script.clock) && ended(words);
    }
    int64_t at = 0;
    return microseconds(first, at) && readAction(at, words, script);
}

// After everything at the same time or earlier: the inputs stay in time
// order, and those of one time in the order they came.
void insertInOrder(std::vector<ScriptedInput>& inputs, ScriptedInput input) {
    auto later = std::upper_bound(inputs.begin(), inputs.end(), input.at,
                                  [](int64_t time, const ScriptedInput& other) { return time < other.at; });
    inputs.insert(later, std::move(input));
}

}  // namespace

void KeyScript::addPress(int64_t at, uint8_t code) { insertInOrder(inputs, {at, false, code, {}}); }

void KeyScript::addRelease(int64_t at, uint8_t code) { addPress(at, set1::released(code)); }

// Each half is put in its own place by time, so inputs of other lines may fall between press and
// release.
void KeyScript::addTap(int64_t at, uint8_t code, int64_t hold) {
    addPress(at, code);
    addRelease(at + hold, code);
}

void KeyScript::addType(int64_t at, std::string text) { insertInOrder(inputs, {at, true, 0, std::move(text)}); }

KeyScript KeyScript::shifted(int64_t by) const {
    KeyScript moved = *this;
    // The same shift for every input keeps them sorted.
    for (ScriptedInput& input : moved.inputs) input.at += by;
    return moved;
}

void KeyScript::load(ScriptedMachine& machine) const {
    machine.startSeconds = clock;
    for (const ScriptedInput& input : inputs) {
        if (input.typed) {
            machine.typeAt(input.at, input.text);
        } else if (set1::isRelease(input.byte)) {
            // releaseAt() adds the release bit itself, so it is taken off here.
            machine.releaseAt(input.at, static_cast<uint8_t>(input.byte - set1::releaseBit));
        } else {
            machine.pressAt(input.at, input.byte);
        }
    }
}

std::optional<KeyScript> readKeyScript(std::istream& in, std::string& problem) {
    KeyScript script;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The word reader skips '\r' as white space anyway; dropping it here keeps it out of the
        // line quoted in `problem`.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!readLine(line, script)) {
            problem = "line " + std::to_string(number) + ": " + line;
            return std::nullopt;
        }
    }
    return script;
}

}  // namespace volmark
