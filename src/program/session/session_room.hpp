#pragma once
// The relay's rules for one session (a room), whatever carries its messages:
// it keeps the log, hands each device the part it has not yet had (a device
// that joins, or comes back, gets the whole log), orders the lead requests,
// and checks every append before anyone sees it.
//
// An append is taken only from the leader, under the lead number it holds,
// as whole records that the replay format's reader accepts after the log so
// far; a lead record may only end an append and must name a device of the
// room. An append under an older lead number (a leader replaced meanwhile)
// is refused and its device told so; anything else that breaks the rules
// (damaged or out-of-order records, an append without the lead or under a
// lead never given) closes this room, with a reason, and nothing else.
//
// The room replaces a leader itself, with a lead record of its own, when
// the leader leaves, and when it has not handed over `replaceAfter` after a
// request reached it. The new leader is then the caught-up device whose
// request waits first, or else the caught-up device that joined first, or
// else the first that is still there; such a lead takes effect at the first
// call the log does not answer, which every replica finds the same way.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/session/session_log.hpp"
#include "program/session/transport.hpp"

namespace volmark::session {

class SessionRoom {
public:
    // The leader keeps the lead while a key of its is down up to 2 s after a
    // request reached it; the room gives it half a second more before it
    // takes the lead away, so a leader that hands over in time is never
    // overtaken on the way.
    static constexpr int64_t replaceAfter = 2'500'000;

    // `clock`: the room's microseconds, for its timer.
    explicit SessionRoom(std::function<int64_t()> clock);

    // Opens the room with the start of the log (signature and header, whole)
    // from the device that starts the session, which becomes device 1 and
    // leads. Refused (nothing, `problem` says why) when the bytes are no
    // such start.
    std::optional<uint32_t> open(std::string_view start, std::string& problem);
    // A device joins; its first delivery is the whole log so far. Refused
    // when the session is played by another version of the program (both
    // versions named) or has closed.
    std::optional<uint32_t> join(const std::string& programVersion, std::string& problem);

    // What append() would do with these records, found without doing it:
    // a relay refuses a bad append this way, closing only the connection
    // it came on, where the room would close itself.
    struct AppendCheck {
        enum class Verdict {
            take,    // appended as it is
            stale,   // under an older lead: refused, its device told so
            ignore,  // from no device of the room, or the room has closed
            refuse,  // breaks a rule: the room closes with `reason`
        };
        Verdict verdict = Verdict::take;
        std::string reason;
    };
    AppendCheck checkAppend(uint32_t device, uint64_t lead, std::string_view records) const;
    // Appends what checkAppend() takes; true when it did.
    bool append(uint32_t device, uint64_t lead, std::string_view records);
    void requestLead(uint32_t device);
    void reportCaughtUp(uint32_t device, bool caughtUp);
    void leave(uint32_t device);
    // The device takes the log again from its start (a leader whose appends
    // were refused, which runs its game again from the log), and is there
    // again if it had been taken for lost.
    void rejoin(uint32_t device);
    Delivery receive(uint32_t device);
    // Microseconds until the room's timer may replace the leader.
    int64_t quietFor();

    bool closed() const { return !closedBecause_.empty(); }
    const std::string& closedBecause() const { return closedBecause_; }
    // The log's bytes, its header's versions, the lead and its last event
    // (a room keeps no other event: every device has the log).
    const SessionLog& log() const { return log_; }
    bool present(uint32_t device) const;

private:
    struct Member {
        bool present = true;
        bool caughtUp = false;
        bool stale = false;
        std::size_t sent = 0;  // bytes of the log it has had
    };

    Member* member(uint32_t device);
    void close(std::string why);
    // Checks the time: a request unanswered too long replaces the leader.
    void tick();
    // Appends the room's own lead record for the device chosen to lead
    // next after a lost leader.
    void replaceLeader();
    void appendLead(uint32_t device);
    std::optional<uint32_t> nextLeader() const;
    void handedTo(uint32_t device);

    std::function<int64_t()> clock_;
    SessionLog log_;
    std::vector<Member> members_;  // device n is members_[n - 1]
    std::deque<uint32_t> requests_;
    std::optional<int64_t> requestReachedLeader_;
    std::string closedBecause_;
};

}  // namespace volmark::session
