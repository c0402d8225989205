/*
 * Runs a browser page's part in a shared game, with the page's script choosing between playing
 * alone, hosting, joining and watching. The script is asked for its intent and for the relay's
 * address, then a room is opened or entered over a WebSocket. The resulting transport is wrapped
 * with hooks into the page and attached to a session platform, on which the game runs as a
 * replica. Status, catch-up figures and messages flow back to the script during play, and the
 * finished log follows at the end. Entering must succeed before the platform is built; a failure
 * there is told to the page and no session is played.
 */
#include "program/page_session.hpp"

#include <emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "program/device_transport.hpp"
#include "program/network_transport.hpp"
#include "program/program_version.hpp"
#include "program/run_game.hpp"
#include "program/session/session_platform.hpp"
#include "program/session/session_replica.hpp"

// The page's side (web/page-session.js defines globalThis.volmarkSession).

EM_JS(int, session_intent, (), { return volmarkSession.intent(); });

EM_JS(void, session_intentCode, (char* into, int length), {
    stringToUTF8(volmarkSession.intentCode(), into, length);
});

// The relay that served the page: ws or wss, its host and port.
EM_JS(int, session_relaySecure, (), { return volmarkSession.relay().secure ? 1 : 0; });
EM_JS(void, session_relayHost, (char* into, int length), { stringToUTF8(volmarkSession.relay().host, into, length); });
EM_JS(void, session_relayPort, (char* into, int length), { stringToUTF8(volmarkSession.relay().port, into, length); });

EM_JS(void, session_entered, (uint32_t device, const char* play, const char* watch), {
    volmarkSession.entered(device, UTF8ToString(play), UTF8ToString(watch));
});

EM_JS(void, session_failed, (const char* problem), { volmarkSession.failed(UTF8ToString(problem)); });

EM_JS(void, session_say, (const char* line), { volmarkSession.say(UTF8ToString(line)); });

// `present` is null while the relay has not said who is in the room.
EM_JS(void, session_status, (uint32_t device, uint32_t leader, int leading, int away, int caughtUp,
                              const uint32_t* devices, int deviceCount, const uint32_t* present, int presentCount,
                              double watchers, double frames, const char* digest, const char* logDigest), {
    volmarkSession.status({
        device: device, leader: leader, leading: leading !== 0, away: away !== 0, caughtUp: caughtUp !== 0,
        devices: HEAPU32.slice(devices >> 2, (devices >> 2) + deviceCount),
        present: present ? HEAPU32.slice(present >> 2, (present >> 2) + presentCount) : null,
        watchers: watchers, frames: frames, digest: UTF8ToString(digest), logDigest: UTF8ToString(logDigest)
    });
});

EM_JS(void, session_caughtUp, (double frames, double milliseconds), {
    volmarkSession.caughtUp(frames, milliseconds);
});

// `slice` copies the bytes out of the program's memory, so the page may keep the log after the C++
// buffer is gone.
EM_JS(void, session_finished, (const char* log, size_t length, int status, const char* problem), {
    volmarkSession.finished(HEAPU8.slice(log, log + length), status, UTF8ToString(problem));
});

EM_JS(int, session_hidden, (), { return volmarkSession.hidden() ? 1 : 0; });

// Suspends the C++ caller until the script's promise settles, while the browser goes on handling
// events.
EM_ASYNC_JS(void, session_waitVisible, (double milliseconds), { await volmarkSession.waitVisible(milliseconds); });

namespace volmark {

namespace {

// The numbers are the contract with the script's `intent()`, whose result is cast straight to this
// type.
enum class Intent { alone = 0, host = 1, join = 2, watch = 3 };

constexpr int64_t connectWait = 5'000'000;

// `read` gets the buffer's full size and counts the closing zero in it, so at most 255 bytes of
// text come back.
std::string pageText(void (*read)(char*, int)) {
    char text[256] = {};
    read(text, sizeof text);
    return text;
}

// Each call makes a new connection, since joining again needs its own client just as the first
// entry does.
std::unique_ptr<network::WebSocketClient> connectToRelay() {
    network::ClientUrl url;
    url.secure = session_relaySecure() != 0;
    url.host = pageText(session_relayHost);
    url.port = pageText(session_relayPort);
    url.path = "/";
    return std::make_unique<network::WebSocketClient>(url, connectWait);
}

std::unique_ptr<NetworkTransport> enterRoom(Intent intent, const std::string& code, Platform& page,
                                            const std::string& dataFolder) {
    if (intent == Intent::host) {
        // The host supplies the log's beginning; one longer than the relay takes makes `open`
        // throw, which the page hears of as a failed entry.
        const std::string start = session::startOfLog(programVersion(), dataFolder, page.secondsSinceMidnight());
        return NetworkTransport::open(connectToRelay(), start);
    }
    return NetworkTransport::join(connectToRelay(), code, intent == Intent::watch, programVersion());
}

// Sixteen digits and the closing zero fill the 17 bytes; 255 becomes "00000000000000ff". A digest
// goes to the page as text because a JavaScript number holds only 53 bits exactly.
std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

void tellStatus(const DeviceStatus& status) {
    const std::vector<uint32_t> devices(status.devices.begin(), status.devices.end());
    // An empty vector's `data()` may be null, which the page would read as "not yet known". This
    // address stands in for it, so a known but empty room arrives as an empty array.
    static const uint32_t noPlayer = 0;
    const uint32_t* present = status.membersKnown ? (status.present.empty() ? &noPlayer : status.present.data()) : nullptr;
    session_status(status.device, status.leader, status.leading ? 1 : 0, status.away ? 1 : 0,
                   status.caughtUp ? 1 : 0, devices.data(), static_cast<int>(devices.size()), present,
                   static_cast<int>(status.present.size()), static_cast<double>(status.watchers),
                   static_cast<double>(status.frames), hex(status.frameDigest).c_str(),
                   hex(status.logFrameDigest).c_str());
}

DeviceTransport::Hooks pageHooks(const std::string& playCode) {
    DeviceTransport::Hooks hooks;
    hooks.canLead = [] { return session_hidden() == 0; };
    // A hidden page's timers run once a second at most: it looks every second.
    hooks.awaitCanLead = [] { session_waitVisible(1000.0); };
    // The code is captured by value, as the hook outlives this function's parameter. The device
    // comes back as a player, never as a watcher.
    hooks.joinAgain = [playCode] {
        return NetworkTransport::join(connectToRelay(), playCode, false, programVersion());
    };
    hooks.status = tellStatus;
    hooks.caughtUp = [](const CatchUp& catchUp) {
        const double seconds = static_cast<double>(catchUp.microseconds) / 1e6;
        char line[160];
        // 600 frames in 2,000,000 microseconds read as "600 frames in 2.000 s (300 frames/s)"; a
        // catch-up of no measurable time gives a rate of 0 instead of dividing by zero.
        std::snprintf(line, sizeof line, "caught up with %" PRIu64 " frames in %.3f s (%.0f frames/s)",
                      catchUp.frames, seconds, seconds > 0 ? static_cast<double>(catchUp.frames) / seconds : 0.0);
        session_say(line);
        session_caughtUp(static_cast<double>(catchUp.frames), static_cast<double>(catchUp.microseconds) / 1000.0);
    };
    return hooks;
}

}  // namespace

// Gives the game's status once a session was played, and nullopt both for playing alone and for a
// room that could not be entered.
std::optional<int> playPageSession(Platform& page, const std::string& dataFolder) {
    const auto intent = static_cast<Intent>(session_intent());
    if (intent == Intent::alone) return std::nullopt;
    std::unique_ptr<NetworkTransport> network;
    try {
        network = enterRoom(intent, pageText(session_intentCode), page, dataFolder);
    } catch (const std::exception& failure) {
        session_failed(failure.what());
        return std::nullopt;
    }
    // Copied while `network` still owns the transport, because it is moved away below and the
    // codes are needed after that.
    const RoomCodes codes = network->codes();
    session_entered(network->device(), codes.play.c_str(), codes.watch.c_str());
    DeviceTransport transport(std::move(network), pageHooks(codes.play));

    session::SessionPlatform::Options options;
    options.programVersion = programVersion();
    options.say = [](const std::string& line) { session_say(line.c_str()); };
    session::SessionPlatform platform(page, transport, options);
    transport.attach(platform);
    const session::RunGame run = [](Platform& game, const std::string& dataPath) { return runGame(game, dataPath); };
    std::string problem;
    const int status = session::runReplica(platform, run, dataFolder, problem);
    if (platform.leading() && platform.log().ended()) {
        session_say((std::to_string(platform.frames()) + " frames match (this device led at the end)").c_str());
    }
    transport.leave();
    // A reference into the platform's log, so the page must be handed the bytes before `platform`
    // goes out of scope.
    const std::string& log = platform.log().bytes();
    session_finished(log.data(), log.size(), status, problem.c_str());
    return status;
}

}  // namespace volmark
