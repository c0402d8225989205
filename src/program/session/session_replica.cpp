#include "program/session/session_replica.hpp"

#include "program/replay/data_snapshot.hpp"

namespace volmark::session {

std::string startOfLog(const std::string& programVersion, const std::string& dataDirectory, double seed) {
    replay::Header header;
    header.programVersion = programVersion;
    header.seed = seed;
    replay::describeDataDirectory(dataDirectory, header);
    return std::string(replay::signature) + replay::encodeHeader(header);
}

int runReplica(SessionPlatform& platform, const RunGame& run, const std::string& ownDataFolder,
               std::string& problem) {
    for (;;) {
        // Every run takes the log from its beginning, the first one and one
        // after this device had to rejoin.
        if (!platform.waitForHeader()) {
            problem = "the session ended before its log began: " + platform.closedReason();
            return 1;
        }
        // The relay refuses a device of another version; a log that comes
        // anyway is not played.
        const std::string& played = platform.log().header().programVersion;
        if (!platform.programVersion().empty() && played != platform.programVersion()) {
            problem = "the session is played with " + played + ", this is " + platform.programVersion();
            return 1;
        }
        // A fresh copy for every run: what a run saved belongs to it alone.
        std::optional<replay::PrivateDataCopy> copy =
            replay::PrivateDataCopy::make(platform.log().header(), ownDataFolder, problem);
        if (!copy) return 1;
        copy->nameFilesAsRecorded();
        try {
            platform.beginRun();
            return platform.finish(run(platform, copy->dataPath()));
        } catch (const RunAgain&) {
            continue;
        } catch (const ProgramExit& exit) {
            // The session closed before the game began.
            problem = platform.closedReason();
            return exit.status;
        }
    }
}

}  // namespace volmark::session
