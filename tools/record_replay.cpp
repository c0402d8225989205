// Records a replay of a scripted session: the whole game from start-up, on
// the scripted backend, wrapped in the recording platform, so the replay's
// times are the backend's virtual microseconds and the same script always
// gives the same file. The test fixtures in tests/replays/ are made with it.
//
//   record_replay SCRIPT OUTPUT [LAST.ppm]
//   record_replay --list REPLAY       prints a replay's records, one a line
//   record_replay --program VERSION REPLAY OUTPUT
//                                     writes REPLAY to OUTPUT (which may be
//                                     REPLAY itself) with VERSION as the
//                                     program that recorded it, every other
//                                     byte as it was: for the fixtures when
//                                     the program's version changes
//
// runs in the working directory, whose data/ the game reads (and may save
// to: run it in a copy). The script is a key script as
// platform/headless/key_script.hpp describes it. The session must end the
// program (Exit in the main menu, say) before the script runs out.
// LAST.ppm, if given, gets the last picture shown, which helps to see where
// a script went astray.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/headless/key_script.hpp"
#include "program/data_folder.hpp"
#include "program/program_version.hpp"
#include "program/replay/recording_platform.hpp"
#include "program/replay/replay_session.hpp"
#include "shell/startup.hpp"
#include "shell/shared/state.hpp"

namespace {

using namespace volmark;

void writePicture(const char* path, const HeadlessPlatform& machine) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n320 200\n255\n";
    for (uint8_t index : machine.screen()) {
        const Rgb6& colour = machine.palette()[index];
        for (uint8_t part : {colour.red, colour.green, colour.blue}) {
            out.put(static_cast<char>(part * 255 / 63));
        }
    }
}

const char* typeName(replay::RecordType type) {
    switch (type) {
        case replay::RecordType::header: return "header";
        case replay::RecordType::key: return "key";
        case replay::RecordType::typedKey: return "typed";
        case replay::RecordType::clock: return "clock";
        case replay::RecordType::keyWait: return "wait";
        case replay::RecordType::frame: return "frame";
        case replay::RecordType::consoleLine: return "line";
        case replay::RecordType::end: return "end";
        case replay::RecordType::lead: return "lead";
        case replay::RecordType::mark: return "mark";
    }
    return "?";
}

int listReplay(const std::string& path) {
    std::string problem;
    std::optional<replay::ReadResult> file = replay::loadReplay(path, problem);
    if (!file) {
        std::cerr << "record_replay: " << problem << "\n";
        return 1;
    }
    const replay::Header& header = file->header;
    std::size_t carried = 0;
    for (const replay::DataFile& data : header.files) carried += data.kind == replay::DataFile::Kind::contents ? 1 : 0;
    std::printf("format %u, program %s, seed %.2f, data folder %s%s, %zu files (%zu carried whole)\n",
                header.formatVersion, header.programVersion.c_str(), header.seed, header.dataFolder.c_str(),
                header.dataFolderFound ? "" : " (missing)", header.files.size(), carried);
    for (const replay::Event& event : file->events) {
        std::printf("%10llu %12.6f %-6s", static_cast<unsigned long long>(event.position),
                    static_cast<double>(event.time) / 1e6, typeName(event.type));
        switch (event.type) {
            case replay::RecordType::key: std::printf(" %u", event.byte); break;
            case replay::RecordType::typedKey:
                for (char c : event.text) std::printf(" %u", static_cast<uint8_t>(c));
                break;
            case replay::RecordType::clock: std::printf(" %.2f", event.seconds); break;
            case replay::RecordType::keyWait: std::printf(" %.2f %s", event.seconds, event.byte ? "key" : "time"); break;
            case replay::RecordType::frame:
            case replay::RecordType::consoleLine:
                std::printf(" %016llx", static_cast<unsigned long long>(event.digest));
                break;
            case replay::RecordType::end: std::printf(" %s %d", event.byte ? "window closed" : "program end", event.status); break;
            case replay::RecordType::lead:
                std::printf(" %llu device %u", static_cast<unsigned long long>(event.lead), event.device);
                break;
            case replay::RecordType::mark:
            case replay::RecordType::header: break;
        }
        std::printf("\n");
    }
    if (file->outcome == replay::ReadOutcome::cutShort) std::printf("(no closing record)\n");
    return 0;
}

}  // namespace

// The replay at `path` with another program version in its header. The
// header is read and written again by the replay format itself, and must
// come out as the bytes it was read from, so nothing but that field changes.
int setProgramVersion(const std::string& version, const std::string& path, const std::string& output) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    const replay::ReadResult file = replay::readReplay(bytes);
    const std::string header = std::string(replay::signature) + replay::encodeHeader(file.header);
    if (!in || file.outcome == replay::ReadOutcome::notAReplay || bytes.compare(0, header.size(), header) != 0) {
        std::cerr << "record_replay: " << path << ": no header this program writes back the same\n";
        return 1;
    }
    replay::Header changed = file.header;
    changed.programVersion = version;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << replay::signature << replay::encodeHeader(changed) << bytes.substr(header.size());
    if (!out.flush()) {
        std::cerr << "record_replay: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--list") return listReplay(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "--program") return setProgramVersion(argv[2], argv[3], argv[4]);
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: record_replay SCRIPT OUTPUT [LAST.ppm]\n";
        return 2;
    }
    ScriptedMachine machine;
    std::ifstream scriptFile(argv[1]);
    if (!scriptFile) {
        std::cerr << "record_replay: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::string problem;
    const std::optional<KeyScript> script = readKeyScript(scriptFile, problem);
    if (!script) {
        std::cerr << "record_replay: " << argv[1] << ": " << problem << "\n";
        return 2;
    }
    script->load(machine);
    machine.setTimeLimit(3'600'000'000);

    // The fixtures are recorded again over their old files.
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::cerr << "record_replay: cannot write " << argv[2] << "\n";
        return 1;
    }
    auto recorder = replay::startRecording(file, argv[2], machine, programVersion(), defaultDataFolder,
                                           [&] { return machine.now(); });
    installPlatform(recorder.get());
    struct LastPicture {
        const char* path;
        const HeadlessPlatform& machine;
        ~LastPicture() {
            if (path != nullptr && !machine.screen().empty()) writePicture(path, machine);
        }
    } lastPicture{argc == 4 ? argv[3] : nullptr, machine};
    int status = 0;
    try {
        startUp(defaultDataFolder);
        std::cerr << "record_replay: start-up returned\n";
        status = 1;
    } catch (const ProgramExit& exit) {
        recorder->finish(exit.status);
        status = exit.status;
    } catch (const HeadlessTimeout&) {
        std::cerr << "record_replay: the script ran out before the program ended\n";
        installPlatform(nullptr);
        return 1;
    }
    installPlatform(nullptr);
    std::cerr << "record_replay: " << argv[2] << ": " << recorder->calls() << " platform calls, "
              << machine.frames().size() << " frames, " << static_cast<double>(machine.now()) / 1e6
              << " s of virtual time, status " << status << "\n";
    return 0;
}
