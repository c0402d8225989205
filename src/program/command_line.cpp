#include "program/command_line.hpp"

#include <algorithm>
#include <vector>

#include "program/program_version.hpp"

namespace volmark {

namespace {

using Action = CommandLine::Action;

// What an option does with the command line being read; returns what is
// wrong with the value, or nothing when it is accepted.
using Apply = std::string (*)(CommandLine& line, std::string_view value);

struct OptionRow {
    std::string_view name;       // without the leading "--"
    std::string_view valueName;  // empty for an option that takes no value
    std::string_view help;
    Apply apply;
};

std::string scaleFrom(CommandLine& line, std::string_view value) {
    if (value == "even") {
        line.display.scale = ScaleMode::even;
    } else if (value == "sharp") {
        line.display.scale = ScaleMode::sharp;
    } else if (value == "integer") {
        line.display.scale = ScaleMode::integer;
    } else {
        return "must be even, sharp or integer";
    }
    return {};
}

// Every option of the program, in the order the help lists them.
const OptionRow options[] = {
    {"fullscreen", "", "fill the whole screen (the default)",
     [](CommandLine& line, std::string_view) {
         line.display.fullscreen = true;
         return std::string{};
     }},
    {"window", "", "play in a window instead",
     [](CommandLine& line, std::string_view) {
         line.display.fullscreen = false;
         return std::string{};
     }},
    {"scale", "MODE",
     "how the picture is enlarged, MODE one of:\n"
     "  even     same-sized pixels, softly edged (the default)\n"
     "  sharp    crisp pixels, some a screen pixel larger\n"
     "  integer  crisp same-sized pixels in a black border",
     scaleFrom},
    {"record", "FILE", "record the session into the replay FILE",
     [](CommandLine& line, std::string_view value) {
         line.recordPath = value;
         return value.empty() ? std::string{"must name a file"} : std::string{};
     }},
    {"play", "FILE", "play the replay FILE back in place of the keyboard",
     [](CommandLine& line, std::string_view value) {
         line.playPath = value;
         return value.empty() ? std::string{"must name a file"} : std::string{};
     }},
    {"fast", "", "with --play: as fast as the machine goes",
     [](CommandLine& line, std::string_view) {
         line.fast = true;
         return std::string{};
     }},
    {"verify", "", "with --play: no window, every frame checked",
     [](CommandLine& line, std::string_view) {
         line.verify = true;
         return std::string{};
     }},
    {"help", "", "show this help and exit",
     [](CommandLine& line, std::string_view) {
         line.action = Action::showHelp;
         return std::string{};
     }},
    {"version", "", "show the version and exit",
     [](CommandLine& line, std::string_view) {
         line.action = Action::showVersion;
         return std::string{};
     }},
};

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

CommandLine failure(std::string error) {
    CommandLine line;
    line.action = Action::usageError;
    line.error = std::move(error);
    return line;
}

// The row a long option's name (as written, without "--") names: the row of
// that exact name, or else the only row whose name begins with it.
const OptionRow* findOption(std::string_view written, std::string& error) {
    std::vector<const OptionRow*> candidates;
    if (!written.empty()) {  // "--=x" names no option
        for (const OptionRow& row : options) {
            if (row.name == written) {
                return &row;
            }
            if (row.name.starts_with(written)) {
                candidates.push_back(&row);
            }
        }
    }
    if (candidates.size() == 1) {
        return candidates.front();
    }
    if (candidates.empty()) {
        error = "unrecognized option " + quoted("--" + std::string(written));
    } else {
        error = "option " + quoted("--" + std::string(written)) + " is ambiguous; possibilities:";
        for (const OptionRow* row : candidates) {
            error += " " + quoted("--" + std::string(row->name));
        }
    }
    return nullptr;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (optionsEnded || !argument.starts_with("-") || argument == "-") {
            return failure("unexpected argument " + quoted(argument));
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!argument.starts_with("--")) {
            return failure("unrecognized option " + quoted(argument));
        }
        const std::string_view body = argument.substr(2);
        const std::size_t equals = body.find('=');
        const std::string_view written = body.substr(0, equals);
        std::string error;
        const OptionRow* row = findOption(written, error);
        if (row == nullptr) {
            return failure(error);
        }
        const std::string name = "--" + std::string(row->name);
        std::string_view value;
        if (row->valueName.empty()) {
            if (equals != std::string_view::npos) {
                return failure("option " + quoted(name) + " doesn't allow an argument");
            }
        } else if (equals != std::string_view::npos) {
            value = body.substr(equals + 1);
        } else if (at + 1 < arguments.size()) {
            value = arguments[++at];
        } else {
            return failure("option " + quoted(name) + " requires an argument");
        }
        if (std::string problem = row->apply(line, value); !problem.empty()) {
            return failure("invalid argument " + quoted(value) + " for " + quoted(name) + ": " +
                           problem);
        }
        if (line.action != Action::play) {
            return line;  // --help and --version end the reading
        }
    }
    // The replay options that only make sense together, or not at all.
    for (auto [set, name] : {std::pair{line.fast, "--fast"}, std::pair{line.verify, "--verify"}}) {
        if (set && line.playPath.empty()) {
            return failure("option " + quoted(name) + " needs --play");
        }
    }
    if (!line.recordPath.empty() && !line.playPath.empty()) {
        return failure("options '--record' and '--play' exclude each other");
    }
    return line;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return parseCommandLine(arguments);
}

std::string usageText() {
    constexpr std::size_t helpColumn = 22;
    std::string text =
        "Usage: volmark [OPTION]...\n"
        "A turn-based artillery game for two to six players on one keyboard.\n"
        "\n";
    for (const OptionRow& row : options) {
        std::string left = "  --" + std::string(row.name);
        if (!row.valueName.empty()) {
            left += "=" + std::string(row.valueName);
        }
        left.resize(std::max(left.size() + 2, helpColumn), ' ');
        text += left;
        // Continuation lines of the help start in the help column too.
        for (char c : row.help) {
            text += c;
            if (c == '\n') {
                text += std::string(helpColumn, ' ');
            }
        }
        text += '\n';
    }
    text +=
        "\n"
        "F12 saves a screenshot in the current directory; Alt+Enter switches between\n"
        "window and full screen. On a game controller, A is SPACE, B and Back are ESC,\n"
        "the pad's up and down are the cursor keys and Start is ENTER.\n";
    return text;
}

std::string versionText() { return programVersion() + "\n"; }

}  // namespace volmark
