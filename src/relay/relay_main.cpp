// volmark-relay: rooms for matches played together over the network, and
// the browser's site on the same port. Listens on 127.0.0.1 unless told
// otherwise, says where, and serves until it is stopped (Ctrl+C, SIGTERM).

#include <getopt.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "relay/relay_server.hpp"

namespace {

using volmark::relay::RelayServerOptions;

// The defaults quoted in this text are typed by hand: 8470 repeats defaultPort, and 256 and 16
// repeat the values in RelayLimits, so a change to either side needs the same change in the other.
const char* const usage =
    "Usage: volmark-relay [OPTION]...\n"
    "Keeps rooms for Volmark matches played together, and serves the browser's site.\n"
    "\n"
    "  --listen=ADDRESS          listen at ADDRESS (default 127.0.0.1; 0.0.0.0 for every\n"
    "                            network of the machine)\n"
    "  --port=PORT               listen at PORT (default 8470; 0 for any free port)\n"
    "  --site=DIR                serve the files of DIR (the output of make web)\n"
    "  --origin=ORIGIN           let pages from ORIGIN use the relay too (such as\n"
    "                            https://play.example.org, when a proxy serves the site)\n"
    "  --rooms=N                 hold at most N rooms (default 256)\n"
    "  --devices=N               let at most N devices into one room (default 16)\n"
    "  --connections-per-address=N\n"
    "                            keep at most N devices connected from one address, and\n"
    "                            twice as many connections loading the site (default 16)\n"
    "  --delay=MS                for tests: hold every message MS milliseconds each way\n"
    "  --measure                 for measurements: say at the end how long each message\n"
    "                            took from its arrival to its delivery\n"
    "  --help                    show this help and end\n";

// Accepts the text only if strtol used all of it: "12x" leaves end at the x and "" leaves end at
// text, so both fail. A number too large for long comes back clamped to its limit and then fails
// the range check. value is written even on failure, so the result decides whether it may be used.
bool readCount(const char* text, long lowest, long highest, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= lowest && value <= highest;
}

// Returns 0 to run, or the status to end with.
int readOptions(int argc, char** argv, RelayServerOptions& options) {
    // getopt_long returns these values itself because each table entry has a null flag. They must
    // stay clear of -1, which ends the loop, and of '?', which reports an unknown option or a
    // missing argument.
    enum { listen = 1, port, site, origin, rooms, devices, perAddress, delay, measure, help };
    const option table[] = {
        {"listen", required_argument, nullptr, listen},   {"port", required_argument, nullptr, port},
        {"site", required_argument, nullptr, site},       {"origin", required_argument, nullptr, origin},
        {"rooms", required_argument, nullptr, rooms},     {"devices", required_argument, nullptr, devices},
        {"connections-per-address", required_argument, nullptr, perAddress},
        {"delay", required_argument, nullptr, delay},     {"measure", no_argument, nullptr, measure},
        {"help", no_argument, nullptr, help},
        {nullptr, 0, nullptr, 0},
    };
    // Set before the loop so that --port can replace it.
    options.server.port = volmark::relay::defaultPort;
    // Silences getopt's own messages; the one printed below stands for every bad option.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "", table, nullptr)) != -1;) {
        long value = 0;
        bool good = true;
        switch (c) {
            case listen: options.server.address = optarg; break;
            // The cast comes before the check, so 70000 is stored as 4464, but good is then false
            // and the function returns 2 before the options are used.
            case port: good = readCount(optarg, 0, 65535, value); options.server.port = static_cast<uint16_t>(value); break;
            case site: options.server.site = optarg; break;
            case origin: options.server.origins.push_back(optarg); break;
            case rooms: good = readCount(optarg, 1, 1'000'000, value); options.limits.rooms = value; break;
            case devices: good = readCount(optarg, 1, 1000, value); options.limits.devicesPerRoom = value; break;
            case perAddress:
                good = readCount(optarg, 1, 100'000, value);
                options.server.connectionsPerAddress = value;
                // One number sets both limits: 16 gives 32 here.
                options.server.requestsPerAddress = 2 * value;
                break;
            // Given in milliseconds, kept in microseconds: 250 becomes 250000.
            case delay: good = readCount(optarg, 0, 10'000, value); options.server.delay = value * 1000; break;
            case measure: options.server.measure = true; break;
            // Negative, so that main ends with status 0 instead of going on to serve.
            case help: std::fputs(usage, stdout); return -1;
            default: good = false; break;
        }
        if (!good) {
            std::fprintf(stderr, "volmark-relay: bad option '%s'\nTry 'volmark-relay --help' for more information.\n",
                         argv[optind - 1]);
            // optind has already moved past the option, so the message shows the last argument
            // read: "--port=99999" whole, or just "99999" when it was given separately.
            return 2;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "volmark-relay: takes no argument '%s'\n", argv[optind]);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RelayServerOptions options;
    if (int status = readOptions(argc, argv, options); status != 0) return status < 0 ? 0 : status;
    // The signals that stop the relay are waited for by a thread of their own.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    // Must come before any thread starts, because threads inherit the mask. With a signal left
    // unblocked in some thread, its default action could end the process before sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    // Writing to a connection whose peer has gone then fails with an error instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);
    try {
        // Throws when it cannot listen, which leads to the catch below while there is still no
        // thread to join.
        volmark::relay::RelayServer relay(options);
        const std::string where = relay.address() + ":" + std::to_string(relay.port());
        std::printf("volmark-relay: rooms at ws://%s/\n", where.c_str());
        if (!options.server.site.empty()) std::printf("volmark-relay: the site at http://%s/\n", where.c_str());
        // Output to a pipe or file is buffered in blocks, so without this a program waiting for
        // the address might not see it while the relay runs.
        std::fflush(stdout);
        std::thread stopper([&] {
            int which = 0;
            sigwait(&stopping, &which);
            // Allows two seconds, in microseconds, for the devices to be told.
            relay.closeAndStop("the relay was stopped", 2'000'000);
        });
        relay.run();
        // run() ends only through the stopper.
        stopper.join();
        if (options.server.measure) std::printf("volmark-relay: %s\n", relay.deliveryTimes().c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "volmark-relay: %s\n", failure.what());
        return 1;
    }
    return 0;
}
