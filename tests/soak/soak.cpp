// Soak of whole sessions on the headless backend: each session is the whole
// program, from start-up through every screen to Exit and the credits,
// played from a seeded random key script. Every session prints its seed, so
// a failure replays exactly with --seed N.
//
//   volmark_soak --seed N             one session
//   volmark_soak --seeds A-B          sessions A to B
//   volmark_soak --sessions N         N sessions from seeds taken from the clock
//   ... --jobs J                      in J worker processes
//   ... --record FILE                 with one --seed: record that session
// A failing session is played once more with recording on, into
// soak-SEED.vmr in the working directory, so `volmark --play soak-SEED.vmr`
// shows it and the file can go with a bug report.
// Exits with 1 when any session failed.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "soak/soak_session.hpp"

namespace {

using volmark::soak::runSession;
using volmark::soak::SessionOutcome;

struct Options {
    std::vector<uint64_t> seeds;
    int jobs = 1;
    std::string record;  // with one seed: the replay file of its session
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: volmark_soak (--seed N [--record FILE] | --seeds A-B | --sessions N) [--jobs J]\n");
    std::exit(2);
}

uint64_t number(const std::string& text) {
    std::size_t used = 0;
    uint64_t value = 0;
    try {
        value = std::stoull(text, &used);
    } catch (const std::exception&) {
        usage();
    }
    if (used != text.size()) usage();
    return value;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--seed") {
            options.seeds.push_back(number(value));
        } else if (flag == "--seeds") {
            std::size_t dash = value.find('-');
            if (dash == std::string::npos) usage();
            uint64_t first = number(value.substr(0, dash)), last = number(value.substr(dash + 1));
            for (uint64_t seed = first; seed <= last; ++seed) options.seeds.push_back(seed);
        } else if (flag == "--sessions") {
            uint64_t base = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1'000'000'000'000;
            std::printf("seeds from %llu\n", static_cast<unsigned long long>(base));
            for (uint64_t k = 0; k < number(value); ++k) options.seeds.push_back(base + k);
        } else if (flag == "--record") {
            options.record = value;
        } else if (flag == "--jobs") {
            options.jobs = static_cast<int>(number(value));
        } else {
            usage();
        }
    }
    if (argc % 2 == 0 || options.seeds.empty() || options.jobs < 1) usage();
    if (!options.record.empty() && options.seeds.size() != 1) usage();
    return options;
}

// Runs every jobs-th seed from `first` on; returns how many failed.
int runShare(const std::vector<uint64_t>& seeds, std::size_t first, std::size_t step) {
    int failed = 0;
    for (std::size_t i = first; i < seeds.size(); i += step) {
        SessionOutcome outcome = runSession(seeds[i]);
        const auto& c = outcome.counts;
        auto seed = static_cast<unsigned long long>(seeds[i]);
        if (outcome.failure.empty()) {
            std::printf("seed %llu: ok, %d matches (%d decided), %d shots, %d options visits, %d palette switches, "
                        "%lld frames\n",
                        seed, c.matches, c.decided, c.shots, c.optionVisits, c.paletteSwitches,
                        static_cast<long long>(c.frames));
        } else {
            ++failed;
            std::printf("seed %llu: FAILED after %d matches, %d shots: %s\n", seed, c.matches, c.shots,
                        outcome.failure.c_str());
            // The same seed plays the same session again, this time recorded.
            const std::string replay = "soak-" + std::to_string(seed) + ".vmr";
            runSession(seeds[i], replay);
            std::printf("seed %llu: its replay is %s (volmark --play %s)\n", seed, replay.c_str(), replay.c_str());
        }
    }
    return failed;
}

// Each worker runs its share in a process of its own (the game's state is
// the process's) and exits with its count of failures.
int runWorkers(const std::vector<uint64_t>& seeds, int jobs) {
    std::vector<pid_t> workers;
    for (int j = 0; j < jobs; ++j) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int failed = runShare(seeds, static_cast<std::size_t>(j), static_cast<std::size_t>(jobs));
            std::fflush(stdout);
            ::_exit(failed > 0 ? 1 : 0);
        }
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        workers.push_back(pid);
    }
    int failedWorkers = 0;
    for (pid_t pid : workers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedWorkers;
    }
    return failedWorkers;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // whole lines, nothing left buffered for the workers
    const Options options = parse(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    if (!options.record.empty()) {
        SessionOutcome outcome = runSession(options.seeds.front(), options.record);
        std::printf("seed %llu: %s, recorded in %s\n", static_cast<unsigned long long>(options.seeds.front()),
                    outcome.failure.empty() ? "ok" : outcome.failure.c_str(), options.record.c_str());
        return outcome.failure.empty() ? 0 : 1;
    }
    int failed = options.jobs == 1 ? runShare(options.seeds, 0, 1) : runWorkers(options.seeds, options.jobs);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu sessions in %.1f s (%.1f sessions/s, %d %s): %s\n", options.seeds.size(), seconds,
                static_cast<double>(options.seeds.size()) / seconds, options.jobs,
                options.jobs == 1 ? "process" : "processes", failed == 0 ? "all clean" : "FAILURES above");
    return failed == 0 ? 0 : 1;
}
