// The command line as a pure function: arguments in, options or the usage
// error out, without SDL.

#include "program/command_line.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

namespace volmark {
namespace {

using Action = CommandLine::Action;

// Takes a vector so that a test can write its arguments as a braced list. The program's own name
// is not among them; the overload for main's argc and argv, tested further down, skips it.
CommandLine parse(std::vector<std::string_view> arguments) { return parseCommandLine(arguments); }

// The name becomes the last part of the test's name, so it may hold letters, digits and
// underscores alone and must be unique within its suite. The views point into string literals,
// which live as long as the program, so the cases can be kept until the tests run.
struct AcceptedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    bool fullscreen;
    ScaleMode scale;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }

class AcceptedLines : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedLines, GiveTheDisplayOptions) {
    const CommandLine line = parse(GetParam().arguments);
    // The parser's error text goes out with a failure here, so a row refused by mistake tells why.
    EXPECT_EQ(line.action, Action::play) << line.error;
    EXPECT_EQ(line.display.fullscreen, GetParam().fullscreen);
    EXPECT_EQ(line.display.scale, GetParam().scale);
}

// The first row pins the defaults, fullscreen and even scaling, and the rows that leave one of the
// two out expect those same values. Where an option is repeated or contradicted, the later one
// counts: --scale=sharp followed by --scale=even gives even.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, AcceptedLines,
    testing::Values(
        AcceptedCase{"none", {}, true, ScaleMode::even},
        AcceptedCase{"window", {"--window"}, false, ScaleMode::even},
        AcceptedCase{"fullscreen", {"--fullscreen"}, true, ScaleMode::even},
        AcceptedCase{"lastOfWindowAndFullscreenWins", {"--fullscreen", "--window"}, false,
                     ScaleMode::even},
        AcceptedCase{"fullscreenAfterWindow", {"--window", "--fullscreen"}, true, ScaleMode::even},
        AcceptedCase{"scaleEqualsSharp", {"--scale=sharp"}, true, ScaleMode::sharp},
        AcceptedCase{"scaleSeparateInteger", {"--scale", "integer"}, true, ScaleMode::integer},
        AcceptedCase{"scaleEven", {"--scale=sharp", "--scale=even"}, true, ScaleMode::even},
        AcceptedCase{"abbreviated", {"--win", "--sc", "sharp"}, false, ScaleMode::sharp},
        AcceptedCase{"doubleDashEndsOptions", {"--window", "--"}, false, ScaleMode::even},
        AcceptedCase{"everything", {"--scale", "integer", "--window"}, false,
                     ScaleMode::integer}),
    [](const auto& info) { return std::string(info.param.name); });

// The error is the bare message, compared as a whole. The program's name in front and the hint at
// --help after it are added by usageErrorText and do not belong in these rows.
struct RejectedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* error;
};

void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.name; }

class RejectedLines : public testing::TestWithParam<RejectedCase> {};

// What the display options hold after an error is not checked, so nothing here promises that they
// are usable.
TEST_P(RejectedLines, AreUsageErrors) {
    const CommandLine line = parse(GetParam().arguments);
    EXPECT_EQ(line.action, Action::usageError);
    EXPECT_EQ(line.error, GetParam().error);
}

// Arguments are read from left to right and the first fault is the one told. An option lacking its
// value is named in full even when abbreviated, so --sc is reported as --scale, while an ambiguous
// prefix is quoted as typed: --ver fits both --verify and --version. In the row
// optionTakenAsValue, --window is used up as the value of --scale and so fails as a scale mode,
// not as a missing value.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RejectedLines,
    testing::Values(
        RejectedCase{"unknownLong", {"--turbo"}, "unrecognized option '--turbo'"},
        RejectedCase{"unknownShort", {"-w"}, "unrecognized option '-w'"},
        RejectedCase{"emptyName", {"--=even"}, "unrecognized option '--'"},
        RejectedCase{"strayWord", {"data"}, "unexpected argument 'data'"},
        RejectedCase{"loneDash", {"-"}, "unexpected argument '-'"},
        RejectedCase{"afterDoubleDash", {"--", "--window"}, "unexpected argument '--window'"},
        RejectedCase{"strayAfterGoodOptions", {"--window", "x"}, "unexpected argument 'x'"},
        RejectedCase{"missingValue", {"--scale"}, "option '--scale' requires an argument"},
        RejectedCase{"badValue", {"--scale=blurry"},
                     "invalid argument 'blurry' for '--scale': must be even, sharp or integer"},
        RejectedCase{"emptyValue", {"--scale="},
                     "invalid argument '' for '--scale': must be even, sharp or integer"},
        RejectedCase{"valueIsCaseExact", {"--scale", "Sharp"},
                     "invalid argument 'Sharp' for '--scale': must be even, sharp or integer"},
        // As GNU getopt does, a required value is the next argument whatever it is.
        RejectedCase{"optionTakenAsValue", {"--scale", "--window"},
                     "invalid argument '--window' for '--scale': must be even, sharp or integer"},
        RejectedCase{"flagWithValue", {"--window=yes"},
                     "option '--window' doesn't allow an argument"},
        RejectedCase{"helpWithValue", {"--help=all"}, "option '--help' doesn't allow an argument"},
        RejectedCase{"abbreviationNamedInFull", {"--sc"}, "option '--scale' requires an argument"},
        RejectedCase{"errorBeforeHelp", {"--bogus", "--help"}, "unrecognized option '--bogus'"},
        RejectedCase{"ambiguousPrefix", {"--ver"},
                     "option '--ver' is ambiguous; possibilities: '--verify' '--version'"},
        RejectedCase{"shortDirectoryWithoutValue", {"-C"}, "option '-C' requires an argument"},
        RejectedCase{"longDirectoryWithoutValue", {"--directory"}, "option '--directory' requires an argument"},
        RejectedCase{"emptyDirectory", {"--dir="}, "invalid argument '' for '--directory': must name a folder"},
        RejectedCase{"unknownLetterAfterC", {"-C", "x", "-q"}, "unrecognized option '-q'"},
        RejectedCase{"strayAfterDirectory", {"-C", "x", "y"}, "unexpected argument 'y'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file and folder options in each of the forms getopt_long takes.
TEST(CommandLine, FilesAndTheFolderInEveryForm) {
    // An empty string stands for an option that was not given.
    struct Case {
        std::vector<std::string_view> arguments;
        const char* record;
        const char* play;
        const char* directory;
    };
    // A value may be joined to its option or follow as the next argument, and for -C the joined
    // form has no equals sign: -Cgames names the folder games. Values are taken as they stand, so
    // a file name may begin with a dash and a folder name may hold a space.
    const Case cases[] = {
        {{"--rec=x.vmr"}, "x.vmr", "", ""},
        {{"--record", "x.vmr", "-C", "games"}, "x.vmr", "", "games"},
        {{"-Cgames", "--pl", "y.vmr"}, "", "y.vmr", "games"},
        {{"--directory=a b", "--play=-y.vmr"}, "", "-y.vmr", "a b"},
        {{"--di", "games", "--"}, "", "", "games"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, Action::play) << line.error;
        EXPECT_EQ(line.recordPath, c.record);
        EXPECT_EQ(line.playPath, c.play);
        EXPECT_EQ(line.directory, c.directory);
    }
}

// Quick taps are kept only when asked for, in any form getopt_long takes.
TEST(CommandLine, KeepTapsOnlyWhenAsked) {
    EXPECT_FALSE(parse({}).keepTaps);
    // Other flags must not switch it on.
    EXPECT_FALSE(parse({"--window", "--from-menu"}).keepTaps);
    EXPECT_TRUE(parse({"--keep-taps"}).keepTaps);
    // An abbreviation does as long as it fits a single option.
    EXPECT_TRUE(parse({"--keep", "--window"}).keepTaps);
    EXPECT_EQ(parse({"--keep-taps=yes"}).error, "option '--keep-taps' doesn't allow an argument");
}

// getopt_long keeps its place between calls; every parse starts afresh, even
// after one that stopped inside a group of letters or on an error.
TEST(CommandLine, EveryParseStartsAfresh) {
    // Here -C takes the rest of its own argument, x, as the folder, and the parse then stops at
    // -q, which leaves the scan in the middle of the list.
    EXPECT_EQ(parse({"-Cx", "-q"}).error, "unrecognized option '-q'");
    EXPECT_EQ(parse({"--window", "stray"}).error, "unexpected argument 'stray'");
    // Were the place of the failed parse kept, reading would begin behind the first argument or at
    // the end, and the scale would stay at its default, even.
    const CommandLine line = parse({"--window", "--scale=sharp"});
    EXPECT_EQ(line.action, Action::play) << line.error;
    EXPECT_EQ(line.display.scale, ScaleMode::sharp);
    EXPECT_EQ(parse({}).action, Action::play);
}

// With -C the file arguments still name the files where the program started.
TEST(CommandLine, FileArgumentsAreMadeAbsoluteAgainstTheStartFolder) {
    // The start folder is put in front and the path is then tidied: /home/player/sub/../x.vmr
    // becomes /home/player/x.vmr. The folder given with -C has no part in it.
    CommandLine line = parse({"--record", "sub/../x.vmr", "-C", "games"});
    resolveAgainst(line, "/home/player");
    EXPECT_EQ(line.recordPath, "/home/player/x.vmr");
    // A path that is absolute already stays as it is.
    line = parse({"--play", "/tmp/y.vmr", "-C", "games"});
    resolveAgainst(line, "/home/player");
    EXPECT_EQ(line.playPath, "/tmp/y.vmr");
    // An option not given has to stay empty. Joined to the start folder it would look like a
    // request to record.
    EXPECT_EQ(line.recordPath, "");
}

// Reading stops at --help or --version, so what follows is not looked at and --bogus or a stray
// word there is no error. The other way round, an error that comes first wins, as the row
// errorBeforeHelp shows.
TEST(CommandLine, HelpAndVersionEndTheReading) {
    EXPECT_EQ(parse({"--help"}).action, Action::showHelp);
    EXPECT_EQ(parse({"--version"}).action, Action::showVersion);
    EXPECT_EQ(parse({"--window", "--help", "--bogus"}).action, Action::showHelp);
    EXPECT_EQ(parse({"--version", "stray"}).action, Action::showVersion);
    EXPECT_EQ(parse({"--he"}).action, Action::showHelp);
}

TEST(CommandLine, MainsArgumentsSkipTheProgramName) {
    // As in main, the count includes the program's name but not the closing null pointer: three
    // for this list, one for the name alone.
    const char* argv[] = {"volmark", "--window", "--scale=integer", nullptr};
    const CommandLine line = parseCommandLine(3, argv);
    EXPECT_EQ(line.action, Action::play);
    EXPECT_FALSE(line.display.fullscreen);
    EXPECT_EQ(line.display.scale, ScaleMode::integer);
    const char* alone[] = {"volmark", nullptr};
    EXPECT_EQ(parseCommandLine(1, alone).action, Action::play);
}

TEST(CommandLine, UsageListsEveryOptionWithinEightyColumns) {
    const std::string usage = usageText();
    EXPECT_TRUE(usage.starts_with("Usage: volmark [OPTION]...\n"));
    for (const char* option : {"--fullscreen", "--window", "--scale=MODE", "--record=FILE", "--play=FILE",
                               "-C DIR, --directory=DIR", "--from-menu", "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    for (const char* mode : {"even", "sharp", "integer"}) {
        EXPECT_NE(usage.find(mode), std::string::npos) << mode;
    }
    // getline drops the line break, so the size is that of the text alone, and 79 keeps the last
    // of eighty columns free. The size counts bytes, so a character outside ASCII would count more
    // than once.
    std::istringstream lines(usage);
    for (std::string text; std::getline(lines, text);) {
        EXPECT_LE(text.size(), 79u) << text;
    }
}

// The message box after a stop is for the player who started the game from
// the desktop's menu alone: never from a terminal or a test, never without
// a window, never after a good end or a stop that named no file.
TEST(CommandLine, OnlyAStartFromTheMenuTellsTheStopInABox) {
    // The box holds the reason, an empty line and the folder the game ran in.
    const std::string reason = "./data/options.cfg: read-only";
    const std::string box = reason + "\n\nThe game ran in the folder /home/p/.local/share/volmark.";
    // An empty box text means that no box is shown.
    struct Case {
        std::vector<std::string_view> arguments;
        int status;
        std::string reason;
        std::string box;
    };
    const Case cases[] = {
        {{"--from-menu"}, 1, reason, box},
        {{"-C", "/home/p/.local/share/volmark", "--from"}, 1, reason, box},
        {{}, 1, reason, ""},                             // from a terminal or a test
        {{"--window"}, 1, reason, ""},
        {{"--from-menu"}, 0, "", ""},                    // the credits, or the window closed
        {{"--from-menu"}, 1, "", ""},                    // a stop that named no file
        {{"--from-menu", "--play=x.vmr", "--verify"}, 1, reason, ""},  // no window at all
        {{"--from-menu", "--play=x.vmr"}, 1, reason, box},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.arguments);
        // A row that does not parse ends the test here, since the box text of a refused command
        // line would say nothing about the rule.
        ASSERT_EQ(line.action, Action::play) << line.error;
        EXPECT_EQ(stopBoxText(line, c.status, c.reason, "/home/p/.local/share/volmark"), c.box)
            << (c.arguments.empty() ? "" : c.arguments[0]) << " status " << c.status;
    }
}

// A usage error says what was wrong in one line and where the usage is, as
// GNU programs do, instead of the whole usage after it.
TEST(CommandLine, UsageErrorIsOneLineAndWhereTheHelpIs) {
    const std::string said = usageErrorText(parse({"--turbo"}).error);
    EXPECT_EQ(said, "volmark: unrecognized option '--turbo'\nTry 'volmark --help' for more information.\n");
    EXPECT_EQ(said.find(usageText()), std::string::npos);
}

// Started through the installed launcher, the game runs in the game folder
// the launcher makes (dist/volmark.sh.in), and F12 saves there.
TEST(CommandLine, HelpSaysWhereTheLaunchersScreenshotsGo) {
    const std::string usage = usageText();
    EXPECT_NE(usage.find("F12 saves a screenshot in the folder the game runs in"), std::string::npos) << usage;
    // The line break is part of the text searched for, so wrapping the usage differently at this
    // place fails the test even if the words stay the same.
    EXPECT_NE(usage.find("~/.local/share/volmark\n(or $XDG_DATA_HOME/volmark)"), std::string::npos) << usage;
}

TEST(CommandLine, VersionIsTheProgramAndItsNumber) {
    // regex_match has to cover the whole text, closing line break included. At least two numbers
    // are needed: 1.0 and 1.0.2 pass, while 1 alone or 1.0-dev does not.
    EXPECT_TRUE(std::regex_match(versionText(), std::regex("volmark [0-9]+\\.[0-9]+(\\.[0-9]+)*\n")))
        << versionText();
}

}  // namespace
}  // namespace volmark
