/*
 * Turns the words of a command line into a CommandLine, or into one that carries an error, and
 * writes the texts for help, version and usage errors. One table of option rows drives it:
 * getopt_long's own tables, the lookup of what it returns, the help text and the list of
 * candidates for an ambiguous option are all made from it. Parsing runs getopt_long word by word,
 * lets the matching row store its value, and checks the combinations once the options are all
 * read. Paths stay as typed until resolveAgainst is called, which has to happen before the working
 * folder changes.
 */
#include "program/command_line.hpp"

#include <getopt.h>

#include <utility>
#include <filesystem>
#include <iterator>
#include <vector>

#include "program/program_version.hpp"

namespace volmark {

namespace {

using Action = CommandLine::Action;

// What an option does with the command line being read; returns what is
// wrong with the value, or nothing when it is accepted.
using Apply = std::string (*)(CommandLine& line, std::string_view value);

// A row's position counts as well as its contents: codeOf derives the number of a long-only option
// from its index, and the help is printed in row order.
struct OptionRow {
    std::string_view name;       // without the leading "--"
    // This also decides what getopt_long accepts: an empty name makes the option refuse a value,
    // any other makes a value required.
    std::string_view valueName;  // empty for an option that takes no value
    // May hold line breaks; usageText indents what follows one, so the text here carries no
    // padding for the help column.
    std::string_view help;
    // A plain function pointer, so a lambda in the table can't capture anything; it reaches the
    // result only through its `line` parameter.
    Apply apply;
    char shortName = 0;  // the one-letter form, for the options that have one
};

// Stores the mode only for a known word, compared exactly and with case; for another word the
// scale stays as it was and the returned text becomes the end of the error message.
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

// "ws://host:port/#code" of --join and --watch.
std::string roomFrom(CommandLine::Room& room, std::string_view value) {
    const std::size_t hash = value.rfind('#');
    // No '#', nothing before it, or nothing after it. Refusing an empty address matters later too:
    // checkCombinations and together() take an empty url to mean that the option was not given.
    if (hash == std::string_view::npos || hash == 0 || hash + 1 == value.size()) {
        return "must be the relay's address, '#' and the room's code";
    }
    room.url = value.substr(0, hash);
    room.code = value.substr(hash + 1);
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
         // Writes the same field as --fullscreen, so the later of the two on the command line
         // wins.
         line.display.fullscreen = false;
         return std::string{};
     }},
    {"scale", "MODE",
     "how the picture is enlarged, MODE one of:\n"
     "  even     same-sized pixels, softly edged (the default)\n"
     "  sharp    crisp pixels, some a screen pixel larger\n"
     "  integer  crisp same-sized pixels in a black border",
     scaleFrom},
    {"record", "FILE", "record the session into the new replay FILE; a FILE that\n"
     "exists already is never written over",
     [](CommandLine& line, std::string_view value) {
         line.recordPath = value;
         // "--record=" passes getopt_long with an empty value. It is refused here because an empty
         // path elsewhere means that the option is absent, and the request would be silently
         // dropped. The other rows that store text do the same.
         return value.empty() ? std::string{"must name a file"} : std::string{};
     }},
    {"play", "FILE", "play the replay FILE back in place of the keyboard",
     [](CommandLine& line, std::string_view value) {
         line.playPath = value;
         return value.empty() ? std::string{"must name a file"} : std::string{};
     }},
    {"fast", "", "with --play: as fast as the machine goes",
     [](CommandLine& line, std::string_view) {
         // Whether --play is there can't be judged yet, as it may still follow; checkCombinations
         // does that at the end.
         line.fast = true;
         return std::string{};
     }},
    {"verify", "", "with --play: no window, every frame checked",
     [](CommandLine& line, std::string_view) {
         line.verify = true;
         return std::string{};
     }},
    {"host", "", "host a match played together: a relay in this program\n"
     "(its room closes with it), or the relay of --relay",
     [](CommandLine& line, std::string_view) {
         line.host = true;
         return std::string{};
     }},
    {"relay", "URL", "with --host: open the room on the relay at URL\n"
     "(ws://HOST:PORT/ or wss://HOST/)",
     [](CommandLine& line, std::string_view value) {
         line.relayUrl = value;
         return value.empty() ? std::string{"must name a relay"} : std::string{};
     }},
    {"site", "DIR", "with --host: its relay serves the browser's site from DIR",
     [](CommandLine& line, std::string_view value) {
         line.site = value;
         return value.empty() ? std::string{"must name a folder"} : std::string{};
     }},
    {"listen", "ADDRESS", "with --host: its relay listens at ADDRESS only (such as\n"
     "127.0.0.1 for this machine alone; default every network)",
     [](CommandLine& line, std::string_view value) {
         line.listen = value;
         return value.empty() ? std::string{"must name an address"} : std::string{};
     }},
    {"join", "URL#CODE", "join the match of the room CODE on the relay at URL",
     [](CommandLine& line, std::string_view value) { return roomFrom(line.joinRoom, value); }},
    {"watch", "URL#CODE", "watch the match of the room CODE (its watch code)",
     [](CommandLine& line, std::string_view value) { return roomFrom(line.watchRoom, value); }},
    {"ca-file", "FILE", "with a wss:// relay: trust the certificate authorities of\n"
     "FILE (PEM) besides the system's",
     [](CommandLine& line, std::string_view value) {
         line.caFile = value;
         return value.empty() ? std::string{"must name a file"} : std::string{};
     }},
    {"directory", "DIR",
     "run in the folder DIR, as if started there; the files\n"
     "of --record and --play are still found from here",
     [](CommandLine& line, std::string_view value) {
         line.directory = value;
         return value.empty() ? std::string{"must name a folder"} : std::string{};
     },
     'C'},
    {"keep-taps", "", "every key press acts, however short: a key let go before\n"
     "the game has looked at it stays down until it has",
     [](CommandLine& line, std::string_view) {
         line.keepTaps = true;
         return std::string{};
     }},
    {"from-menu", "", "started from the desktop's menu: a stop's reason is\n"
     "also shown in a message box",
     [](CommandLine& line, std::string_view) {
         line.fromMenu = true;
         return std::string{};
     }},
    {"help", "", "show this help and exit",
     [](CommandLine& line, std::string_view) {
         // Any action other than `play` makes parseCommandLine return right after this row.
         line.action = Action::showHelp;
         return std::string{};
     }},
    {"version", "", "show the version and exit",
     [](CommandLine& line, std::string_view) {
         line.action = Action::showVersion;
         return std::string{};
     }},
};

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// Starts from a fresh CommandLine, so the options read before the error are not passed on with it.
CommandLine failure(std::string error) {
    CommandLine line;
    line.action = Action::usageError;
    line.error = std::move(error);
    return line;
}

// What getopt_long returns for a row: its short letter where it has one,
// else a number past every character.
constexpr int firstLongOnly = 256;
// Codes must differ from row to row, or rowOf would find the wrong one. The row at index 2
// (--scale) gets 256 + 2 = 258, while --directory gets the letter 'C' whatever its index.
int codeOf(const OptionRow& row, std::size_t index) {
    return row.shortName != 0 ? row.shortName : firstLongOnly + static_cast<int>(index);
}

// The inverse of codeOf, by linear search. The parser dereferences the result directly, so it must
// pass only codes that came from the table, as getopt_long returns them or leaves them in
// `optopt`.
const OptionRow* rowOf(int code) {
    for (std::size_t i = 0; i < std::size(options); ++i) {
        if (codeOf(options[i], i) == code) return &options[i];
    }
    return nullptr;
}

// How the option that failed was written: its long name when it was written
// long, else its letter.
std::string writtenName(const OptionRow& row, std::string_view argument) {
    // An abbreviated name is reported in full: "--dir" gives "--directory", while "-Cfoo" gives
    // "-C".
    if (argument.starts_with("--")) return "--" + std::string(row.name);
    return std::string("-") + row.shortName;
}

// getopt_long tells only that a long option was unknown or ambiguous; which
// one, and the candidates, come from the table.
std::string unknownLongOption(std::string_view argument) {
    // Cuts off the dashes and any "=value": in "--ful=x" the '=' is at 5, so 3 characters remain,
    // "ful". Without a '=' the length is huge and substr stops at the end of the word.
    const std::string_view written = argument.substr(2, argument.find('=') - 2);
    std::vector<const OptionRow*> candidates;
    if (!written.empty()) {  // "--=x" names no option
        for (const OptionRow& row : options) {
            if (row.name.starts_with(written)) candidates.push_back(&row);
        }
    }
    // A prefix that fits one row alone is accepted by getopt_long and doesn't get here, so
    // ambiguity takes at least two. "--w" fits window and watch; "--x" fits nothing and is
    // unrecognized.
    if (candidates.size() < 2) {
        return "unrecognized option " + inQuotes("--" + std::string(written));
    }
    std::string error = "option " + inQuotes("--" + std::string(written)) + " is ambiguous; possibilities:";
    for (const OptionRow* row : candidates) {
        error += " " + inQuotes("--" + std::string(row->name));
    }
    return error;
}

// The long option table getopt_long reads, and the short options ("C:"),
// made from the rows. A leading "+" stops at the first word that is no
// option (the game takes none); ":" reports a missing value apart.
struct GetoptTables {
    // Owns the characters that `longOptions` points to, since getopt_long needs null-terminated
    // names. A copied GetoptTables would still point into the strings of the first one.
    std::vector<std::string> names;
    std::vector<option> longOptions;
    std::string shortOptions = "+:";
    GetoptTables() {
        // Without this the vector could grow while it is filled and move its strings; a short
        // string keeps its characters inside itself, so the pointers already stored would dangle.
        names.reserve(std::size(options));
        for (std::size_t i = 0; i < std::size(options); ++i) {
            const OptionRow& row = options[i];
            names.emplace_back(row.name);
            const int hasValue = row.valueName.empty() ? no_argument : required_argument;
            // The null flag pointer makes getopt_long return the row's code instead of storing it
            // somewhere.
            longOptions.push_back({names.back().c_str(), hasValue, nullptr, codeOf(row, i)});
            if (row.shortName != 0) {
                shortOptions += row.shortName;
                if (hasValue == required_argument) shortOptions += ':';
            }
        }
        // getopt_long finds the end of the table by this all-zero entry.
        longOptions.push_back({nullptr, 0, nullptr, 0});
    }
};

// The replay options that only make sense together, or not at all.
CommandLine checkCombinations(CommandLine line) {
    // With both options given and no --play, the error names --fast, the first of the pair.
    for (auto [set, name] : {std::pair{line.fast, "--fast"}, std::pair{line.verify, "--verify"}}) {
        if (set && line.playPath.empty()) {
            return failure("option " + inQuotes(name) + " needs --play");
        }
    }
    if (!line.recordPath.empty() && !line.playPath.empty()) {
        return failure("options '--record' and '--play' exclude each other");
    }
    // Counts the ways to start that can't be mixed; 0 is a plain local game. --host with --join
    // makes 2 and is refused. --record isn't counted, so a networked session can be recorded.
    const int together = (line.host ? 1 : 0) + (line.joinRoom.url.empty() ? 0 : 1) +
                         (line.watchRoom.url.empty() ? 0 : 1) + (line.playPath.empty() ? 0 : 1);
    if (together > 1) return failure("options '--host', '--join', '--watch' and '--play' exclude each other");
    if (!line.relayUrl.empty() && !line.host) return failure("option '--relay' needs --host");
    // A relay folder only makes sense for the relay this program runs itself, and --relay means
    // that another one is used. The same holds for --listen below.
    if (!line.site.empty() && (!line.host || !line.relayUrl.empty())) {
        return failure("option '--site' needs --host without --relay");
    }
    if (!line.listen.empty() && (!line.host || !line.relayUrl.empty())) {
        return failure("option '--listen' needs --host without --relay");
    }
    if (!line.caFile.empty()) {
        // Only a wss:// relay's certificate is checked: with ws:// the file
        // would be read by nothing, and the player might think it protects.
        const std::string& relay = !line.relayUrl.empty()       ? line.relayUrl
                                   : !line.joinRoom.url.empty() ? line.joinRoom.url
                                                                : line.watchRoom.url;
        // The checks above leave at most one of the three addresses set, so the order of the
        // choice above doesn't matter. --host without --relay has no address and ends here.
        if (relay.empty()) return failure("option '--ca-file' needs --host --relay, --join or --watch");
        if (!relay.starts_with("wss://")) return failure("option '--ca-file' needs a wss:// relay");
    }
    return line;
}

}  // namespace

// getopt_long's place is global to the process, so calls to this function must not overlap. The
// tables are built at the first call and kept.
CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    static const GetoptTables tables;
    // getopt_long wants writable C strings behind argv, the program name first.
    std::vector<std::string> words{"volmark"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are taken only once `words` is complete, because adding a word could move the
    // strings.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    // getopt_long keeps its place in globals: 0 starts it afresh (the GNU
    // way, which also forgets a half-read group of letters), and its own
    // messages are silenced for ours.
    optind = 0;
    opterr = 0;
    CommandLine line;
    for (;;) {
        // Remembered before the call, which moves `optind` on, so that an error can quote the word
        // as written. In the first round `optind` is still 0 and the word is argv[1], or the
        // program name when there are no arguments.
        const std::string_view current = optind > 0 && optind < argc ? argv[optind] : argv[1 < argc ? 1 : 0];
        const int code = getopt_long(argc, argv.data(), tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
        // Reached at the end of the words, after "--", or at the first word that is no option.
        if (code == -1) break;
        // The leading ':' of the short options makes a missing value come back as this code, with
        // the option's own code in `optopt`. A final "--scale" leaves 258 there.
        if (code == ':') {
            return failure("option " + inQuotes(writtenName(*rowOf(optopt), current)) + " requires an argument");
        }
        if (code == '?') {
            if (!current.starts_with("--")) {
                return failure("unrecognized option " + inQuotes(std::string("-") + static_cast<char>(optopt)));
            }
            // Nonzero for a known long option given a value it doesn't take, such as "--fast=1";
            // zero when the name is unknown or ambiguous.
            if (optopt != 0) {
                return failure("option " + inQuotes(writtenName(*rowOf(optopt), current)) +
                               " doesn't allow an argument");
            }
            return failure(unknownLongOption(current));
        }
        const OptionRow& row = *rowOf(code);
        // An option without a value leaves `optarg` null, and a string_view must not be built from
        // a null pointer.
        const std::string_view value = optarg != nullptr ? optarg : "";
        if (std::string problem = row.apply(line, value); !problem.empty()) {
            return failure("invalid argument " + inQuotes(value) + " for " + inQuotes(writtenName(row, current)) +
                           ": " + problem);
        }
        // What follows isn't read and the combinations aren't checked: "--help --bogus" and
        // "--fast --help" both show the help, while "--bogus --help" is an error.
        if (line.action != Action::play) {
            return line;  // --help and --version end the reading
        }
    }
    if (optind < argc) {
        return failure("unexpected argument " + inQuotes(argv[optind]));
    }
    // Done after the loop so that the order of options is free: "--fast --play=a" is as good as
    // "--play=a --fast".
    return checkCombinations(std::move(line));
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        // Views of the caller's strings, which only need to live through this call, as the other
        // overload copies them.
        arguments.emplace_back(argv[i]);
    }
    return parseCommandLine(arguments);
}

void resolveAgainst(CommandLine& line, const std::string& startFolder) {
    for (std::string* path : {&line.recordPath, &line.playPath, &line.site, &line.caFile}) {
        // An empty path must stay empty, or an absent option would look given. An absolute path
        // replaces the start folder when joined. "/home/p" and "../a" give "/home/a", worked out
        // on the text alone, so the file need not exist.
        if (!path->empty()) *path = (std::filesystem::path(startFolder) / *path).lexically_normal().string();
    }
}

std::string stopBoxText(const CommandLine& line, int status, const std::string& stopReason,
                        const std::string& gameFolder) {
    if (!line.fromMenu || line.verify || status == 0 || stopReason.empty()) return {};
    return stopReason + "\n\nThe game ran in the folder " + gameFolder + ".";
}

std::string usageText() {
    constexpr std::size_t helpColumn = 22;
    std::string text =
        "Usage: volmark [OPTION]...\n"
        "A turn-based artillery game for two to six players on one keyboard.\n"
        "\n";
    for (const OptionRow& row : options) {
        std::string left = "  ";
        if (row.shortName != 0) {
            left += std::string("-") + row.shortName;
            if (!row.valueName.empty()) left += " " + std::string(row.valueName);
            left += ", ";
        }
        left += "--" + std::string(row.name);
        if (!row.valueName.empty()) {
            left += "=" + std::string(row.valueName);
        }
        // A left column too wide for the help column puts the help below it.
        if (left.size() + 2 > helpColumn) left += "\n";
        // Pads to column 22, on the same line or on the one just begun. "  --listen=ADDRESS" has
        // 18 characters and gets 4 spaces; "  -C DIR, --directory=DIR" has 25, so its help starts
        // on the next line after 22 spaces.
        left.resize(left.back() == '\n' ? left.size() + helpColumn : helpColumn, ' ');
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
        "F12 saves a screenshot in the folder the game runs in: the current one, or\n"
        "DIR of -C. The installed launcher runs the game in ~/.local/share/volmark\n"
        "(or $XDG_DATA_HOME/volmark), so its screenshots are found there.\n"
        "Alt+Enter switches between window and full screen. On a game controller, A\n"
        "is SPACE, B and Back are ESC, the pad's up and down are the cursor keys and\n"
        "Start is ENTER.\n";
    return text;
}

std::string usageErrorText(const std::string& error) {
    return "volmark: " + error + "\nTry 'volmark --help' for more information.\n";
}

std::string versionText() { return programVersion() + "\n"; }

}  // namespace volmark
