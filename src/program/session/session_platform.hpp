#pragma once
// A replica: the platform the whole game runs on, on every device of a
// session, over that device's own backend (as the recorder and the player
// sit over it). Every run of the game starts from the log's beginning and
// replays it; where the log runs out, the device that leads answers each
// call from its backend and appends what it answered, and every other
// device waits until the log goes on.
//
// Following, a replica hands the game the key bytes, typed keys, clock
// readings and key waits of the log at the calls they belong to, compares
// every frame and console line with the log's digests ("desync at frame N"
// stops the device and keeps both logs), keeps pace with the log's time and
// catches up at full speed when behind. What the game shows goes on to the
// backend in both roles, so every device shows the match.
//
// Leading, it answers as the recorder does (the records are the same), and
// appends a mark at least once a frame, and before every wait, so that the
// others may go on up to it. A press or typed key on a caught-up follower
// asks for the lead and is kept, with its spacing, until the lead comes;
// the leader hands over at its next call P without making it (or inside a
// wait, which a request ends), releases in the log every key still down,
// and follows from there; the new leader replays up to P and goes on live
// from P with its kept keys first. A leader keeps the lead while a key is
// down, up to holdLimit after the request reached it.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/backend/default_colours.hpp"
#include "platform/platform.hpp"
#include "program/replay/recording_platform.hpp"
#include "program/replay/replay_format.hpp"
#include "program/session/session_log.hpp"
#include "program/session/transport.hpp"

namespace volmark::session {

// Thrown through the game when this device must run it again from the log
// (its appends were refused: another device leads by now). Whoever runs
// the game catches it and starts a new run.
struct RunAgain {};

class SessionPlatform : public Platform {
public:
    // How long a leader keeps the lead while one of its keys is down, after
    // a request reached it.
    static constexpr int64_t holdLimit = 2'000'000;
    // A leader marks how far it has answered at least this often.
    static constexpr int64_t markInterval = 16'000;
    // A follower counts as caught up while the log it has not yet played
    // spans no more than this.
    static constexpr int64_t caughtUpSpan = 250'000;

    struct Options {
        replay::TimeSource time;  // this device's clock in microseconds; the steady clock when empty
        // Receives each line the session says ("desync at frame 12");
        // standard error, after "session: ", when empty.
        std::function<void(const std::string&)> say;
        // Where a desync keeps the log as received and as this device ran
        // it; nothing is kept when empty.
        std::string keepFolder;
        // This program's version ("volmark 1.0"): a log of another version's
        // is not played. Not checked when empty.
        std::string programVersion;
    };

    SessionPlatform(Platform& backend, Transport& transport, Options options);

    // Starts a run of the game: the log is replayed from its beginning.
    // Call before every run; the first delivery must have brought the
    // header (waitForHeader()).
    void beginRun();
    // Waits until the log's header has come; false when the session closed
    // first (closedReason() says why).
    bool waitForHeader();

    // The status the program ends with once the game has ended with
    // `status`: the leader closes the log with it; a follower checks it
    // against the log's end (1 when they part).
    int finish(int status);

    // What this device's own keyboard gives. The backend's key sink and
    // typed keys come here; public for whoever drives a device whose game
    // is not running at the moment (tests that run one game at a time).
    void localKey(uint8_t byte);
    void localTyped(std::string key);

    bool leading() const { return live_; }
    bool gameCapturing() const { return gameSink_ != nullptr; }
    bool caughtUp() const;
    uint64_t frames() const { return frames_; }
    uint64_t lastFrameDigest() const { return lastFrameDigest_; }
    const SessionLog& log() const { return log_; }
    const std::string& closedReason() const { return closedReason_; }
    const std::string& programVersion() const { return options_.programVersion; }
    uint32_t device() const { return transport_.device(); }

    void setGraphicsMode() override;
    void setTextMode() override;
    void showPage(PictureView pixels) override;
    void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
    void clearTextConsole() override;
    void printLine(std::string_view bytes, ConsoleStream stream) override;
    void captureKeys(KeySink sink) override;
    void releaseKeys() override;
    void pollEvents() override;
    std::string readTypedKey() override;
    double secondsSinceMidnight() override;
    void waitMicroseconds(int64_t microseconds) override;
    void waitForKeyPress(double seconds) override;

private:
    // A key byte or typed key of this device, kept while it asks for the lead.
    struct LocalInput {
        int64_t at = 0;  // this device's clock when it came
        bool typed = false;
        uint8_t byte = 0;
        std::string text;
    };
    // What the log says next at the current call.
    enum class Next {
        live,      // this device answers from here
        answered,  // the log answers the call with no further record
        event,     // the log's next event belongs to the call
    };

    // --- both roles (session_platform.cpp)
    void enter();
    // Plays the log's keys of the current call until the log answers it
    // or this device goes live.
    void settleCall();
    void takeMessages();
    [[noreturn]] void closeSession(const std::string& why);
    [[noreturn]] void runAgain();
    int64_t now() const { return options_.time(); }
    template <typename Call>
    auto onBackend(Call call) -> decltype(call());
    void deliverToGame(uint8_t byte);

    // --- following (session_follow.cpp)
    Next follow();
    bool peek();
    void awaitLog();
    void pace(const replay::Event& event);
    void spend(int64_t microseconds);
    void pumpBackend();
    // The event of this call of the given type, if the log gives one; goes
    // live instead when the log runs out where this device leads.
    std::optional<replay::Event> take(replay::RecordType type);
    [[noreturn]] void desync(const std::string& what, const replay::Event* own = nullptr);
    [[noreturn]] void departed();
    void keepLogs(const replay::Event* own);
    int finishFollowing(int status);

    // --- leading (session_lead.cpp)
    void goLive();
    void leadEntry();
    bool serveRequest();
    bool mayHandOver() const;
    void handOver();
    replay::Event stamped(replay::RecordType type);
    void emit(const replay::Event& event);
    void markBeforeWait();
    void emitMark();
    void keep(LocalInput input);
    void deliverWaitingKeys();
    void awaitKeptKey();
    void releaseHeldKeys();
    bool keyDown() const;
    void waitLive(int64_t microseconds);
    void waitForKeyLive(double seconds);
    std::string typedLive();

    Platform& backend_;
    Transport& transport_;
    Options options_;
    SessionLog log_;
    std::string closedReason_;

    // This device's keys, kept with their spacing while it asks for the lead.
    std::deque<LocalInput> waiting_;
    bool requested_ = false;
    bool reportedCaughtUp_ = false;

    // One run of the game.
    uint64_t calls_ = 0;
    std::size_t next_ = 0;           // the next event of the log to play
    uint64_t markedThrough_ = 0;     // calls up to here are answered
    uint32_t leaderHere_ = firstDevice;  // who leads at this point of the log
    bool live_ = false;
    bool seedGiven_ = false;
    KeySink gameSink_;
    std::array<uint8_t, 128> down_{};  // the game's key table as the bytes it got set it
    Palette palette_ = defaultPalette();
    uint64_t frames_ = 0;
    uint64_t lines_ = 0;
    uint64_t lastFrameDigest_ = 0;
    int pressesThisCall_ = 0;
    bool releasePending_ = false;  // a new leader releases the keys still down first
    int64_t offset_ = 0;        // session time minus this device's clock
    int64_t lastAppend_ = 0;    // session time of the last record this device appended
    int64_t lastPump_ = 0;
    int64_t liveSince_ = 0;     // this device's clock when it went live
    int64_t waitingBase_ = 0;   // the first kept key's time then
    std::optional<uint32_t> requester_;
    int64_t requestSeen_ = 0;
    enum class Ending { running, stopped, windowClosed } ending_ = Ending::running;
};

template <typename Call>
auto SessionPlatform::onBackend(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const ProgramExit&) {
        // The window was closed: this device leaves, writing nothing, as a
        // lost device does; if it led, the relay hands the lead on.
        ending_ = Ending::windowClosed;
        transport_.leave();
        throw;
    }
}

}  // namespace volmark::session
