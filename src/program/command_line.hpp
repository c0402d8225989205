#pragma once
// The program's command line, GNU style, read by the C library's getopt_long:
// long options (and -C), a value given as --name=VALUE or as the next
// argument, "--" ending the options, and a long option abbreviated to any
// prefix that names it alone. The game takes no other arguments. Parsing is
// a pure function of the arguments, so that every case is testable without
// opening a window.
//
// Each option is one row of a table in command_line.cpp: its name, its value
// (if it takes one), its line of help, and what it sets.

#include <span>
#include <string>
#include <string_view>

#include "platform/sdl/display_options.hpp"

namespace volmark {

// The status of a program ended by a usage error.
constexpr int usageErrorStatus = 2;

struct CommandLine {
    enum class Action {
        play,        // start the game with these options
        showHelp,    // print usageText() to standard output, status 0
        showVersion, // print versionText() to standard output, status 0
        usageError,  // print usageErrorText(error) to standard error, status 2
    };
    Action action = Action::play;
    DisplayOptions display;
    // Replays: the session recorded into a file, or one played back.
    std::string recordPath;  // --record FILE
    std::string playPath;    // --play FILE
    bool fast = false;       // --fast: played as quickly as the machine goes
    bool verify = false;     // --verify: no window, every frame checked
    // Playing together over the network (a relay's rooms): --host, with
    // --relay=URL on another relay or --site=DIR and --listen=ADDRESS for
    // its own, and --join=URL#CODE or --watch=URL#CODE.
    struct Room {
        std::string url;
        std::string code;
    };
    bool host = false;
    std::string relayUrl;
    std::string site;
    std::string listen;  // empty: the hosted relay listens on every network
    std::string caFile;  // --ca-file: trusted for wss:// besides the system's store
    Room joinRoom;
    Room watchRoom;
    bool together() const { return host || !joinRoom.url.empty() || !watchRoom.url.empty(); }
    // -C DIR, --directory=DIR: the folder to run in, entered after the file
    // arguments above are made absolute (see resolveAgainst).
    std::string directory;
    // --keep-taps: a key released before the game has polled the keyboard
    // five times since its press reaches the key table only then, so that
    // every press acts (BackendCore::setKeepTaps).
    bool keepTaps = false;
    // --from-menu: started from the desktop's menu (the desktop entry says
    // so), where no terminal shows standard error.
    bool fromMenu = false;
    std::string error;  // for usageError: what was wrong, one line
};

// The replay files made absolute against `startFolder` (the working folder the
// program was started in), so that they still name the same files after the
// program has changed to `directory`.
void resolveAgainst(CommandLine& line, const std::string& startFolder);

// Reads the arguments that follow the program name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);
// The same from main's own argc and argv (argv[0] is the program name).
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of the message box that tells a player who started the game from
// the desktop's menu why it stopped: the line that named the file and why
// (`stopReason`, as runGame gives it), and the folder the game ran in, which
// the file's path starts from. Empty, and no box is shown, when the program
// was started otherwise (from a terminal, by the tests), when it ran with no
// window (--verify), or when it ended well or with no file to name.
std::string stopBoxText(const CommandLine& line, int status, const std::string& stopReason,
                        const std::string& gameFolder);
// The title of that box.
inline constexpr const char* stopBoxTitle = "Volmark stopped";

// "Usage: volmark [OPTION]..." and a line for each option.
std::string usageText();
// What standard error gets for a usage error, as GNU programs write it: the
// one line saying what was wrong, and where the whole usage is found.
std::string usageErrorText(const std::string& error);
// The name and version of the program, one line.
std::string versionText();

}  // namespace volmark
