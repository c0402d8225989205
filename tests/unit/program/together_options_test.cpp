// The command line of playing together: --host (with --relay or --site),
// --join and --watch with the relay's address and the room's code, and the
// combinations that make no sense refused with their reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/command_line.hpp"

namespace volmark {
namespace {

// Feeds argument lists to the command line's parser as a user would type them and checks the
// CommandLine it returns. One test reads back the values of lines that are accepted; the other
// walks a table of refused lines and looks for the reason in the error text. Both go through
// parse, so a case is no more than a braced list of literals.
CommandLine parse(std::vector<std::string_view> arguments) { return parseCommandLine(arguments); }

TEST(TogetherOptions, HostJoinAndWatchAreRead) {
    const CommandLine host = parse({"--host", "--relay=ws://relay.example:8470/"});
    EXPECT_TRUE(host.host);
    EXPECT_EQ(host.relayUrl, "ws://relay.example:8470/");
    EXPECT_TRUE(host.together());
    EXPECT_EQ(parse({"--host", "--listen=127.0.0.1"}).listen, "127.0.0.1");
    EXPECT_EQ(parse({"--join=wss://relay.example/#c", "--ca-file=ca.pem"}).caFile, "ca.pem");
    const CommandLine join = parse({"--join=ws://127.0.0.1:8470/#bcdf-ghjk-mnpr-stvz"});
    EXPECT_EQ(join.joinRoom.url, "ws://127.0.0.1:8470/");
    EXPECT_EQ(join.joinRoom.code, "bcdf-ghjk-mnpr-stvz");
    const CommandLine watch = parse({"--watch", "ws://h:1/#code"});
    EXPECT_EQ(watch.watchRoom.url, "ws://h:1/");
    EXPECT_EQ(watch.watchRoom.code, "code");
    EXPECT_FALSE(parse({"--window"}).together()) << "no option of the network: no socket";
}

TEST(TogetherOptions, SenselessCombinationsAreRefused) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"--join=ws://h:1/"}, "must be the relay's address, '#' and the room's code"},
        {{"--watch=#code"}, "must be the relay's address, '#' and the room's code"},
        {{"--join=ws://h:1/#"}, "must be the relay's address, '#' and the room's code"},
        {{"--host", "--join=ws://h:1/#c"}, "options '--host', '--join', '--watch' and '--play' exclude each other"},
        {{"--watch=ws://h:1/#c", "--play=x.vmr"}, "exclude each other"},
        {{"--relay=ws://h:1/"}, "option '--relay' needs --host"},
        {{"--site=site"}, "option '--site' needs --host without --relay"},
        {{"--host", "--relay=ws://h:1/", "--site=site"}, "option '--site' needs --host without --relay"},
        {{"--listen=127.0.0.1"}, "option '--listen' needs --host without --relay"},
        {{"--host", "--relay=ws://h:1/", "--listen=127.0.0.1"}, "option '--listen' needs --host without --relay"},
        {{"--host", "--listen="}, "must name an address"},
        {{"--host", "--ca-file=ca.pem"}, "option '--ca-file' needs --host --relay, --join or --watch"},
        {{"--ca-file=ca.pem"}, "option '--ca-file' needs --host --relay, --join or --watch"},
        {{"--join=ws://h:1/#c", "--ca-file=ca.pem"}, "option '--ca-file' needs a wss:// relay"},
        {{"--host", "--relay=ws://h:1/", "--ca-file=ca.pem"}, "option '--ca-file' needs a wss:// relay"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::usageError) << c.error;
        EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    }
}

}  // namespace
}  // namespace volmark
