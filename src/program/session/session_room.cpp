/*
 * Holds one session's log and decides who may add to it. Devices hand in records through append(),
 * which checkAppend() judges against the log as it stands, and fetch what they lack through
 * receive(), which works from a count of bytes sent per device. Lead requests queue up in
 * `requests_`; the time limit on the leader starts only when receive() hands it the first one. No
 * timer runs by itself: append(), requestLead() and receive() each call tick(), so the caller has
 * to come back when quietFor() runs out.
 */
#include "program/session/session_room.hpp"

#include <algorithm>

#include "program/replay/replay_format.hpp"

namespace volmark::session {

using replay::Event;
using replay::RecordType;

SessionRoom::SessionRoom(std::function<int64_t()> clock)
    : clock_(std::move(clock)), log_(SessionLog::Keeps::whereItStands) {}

std::optional<uint32_t> SessionRoom::open(std::string_view start, std::string& problem) {
    if (!members_.empty()) {
        problem = "the session has started already";
        return std::nullopt;
    }
    // The bytes go straight into the room's own log and cannot be taken out again, so a bad start
    // closes the room instead of leaving it open for a second try.
    if (!log_.feed(start) || !log_.headerRead() || log_.insideRecord() || !log_.events().empty()) {
        problem = log_.refused() ? "its log is no session's start: " + log_.problem() : "its log is no session's start";
        close(problem);
        return std::nullopt;
    }
    // A non-empty `members_` also marks the session as started. The opener's `sent` begins at 0,
    // so it too receives the log from its first byte.
    members_.push_back({});
    return firstDevice;
}

std::optional<uint32_t> SessionRoom::join(const std::string& programVersion, std::string& problem) {
    if (closed() || members_.empty()) {
        problem = closed() ? "the session has ended: " + closedBecause_ : "the session has not started";
        return std::nullopt;
    }
    const std::string& played = log_.header().programVersion;
    if (programVersion != played) {
        problem = "the session is played with " + played + ", this is " + programVersion;
        return std::nullopt;
    }
    // Entries are never removed, so the new count is the new device's number: with two members,
    // the third entry makes device 3, even if device 2 has left.
    members_.push_back({});
    return static_cast<uint32_t>(members_.size());
}

// The pointer is into `members_` and holds only until the next join() grows the vector.
SessionRoom::Member* SessionRoom::member(uint32_t device) {
    if (device < firstDevice || device > members_.size()) return nullptr;
    return &members_[device - 1];
}

bool SessionRoom::present(uint32_t device) const {
    return device >= firstDevice && device <= members_.size() && members_[device - 1].present;
}

// The first reason stands. closed() is read from this text, so `why` must not be empty.
void SessionRoom::close(std::string why) {
    if (!closed()) closedBecause_ = std::move(why);
}

SessionRoom::AppendCheck SessionRoom::checkAppend(uint32_t device, uint64_t lead, std::string_view records) const {
    using Verdict = AppendCheck::Verdict;
    if (closed() || !present(device)) return {Verdict::ignore, {}};
    // Tested before the leadership check, because a replaced leader would otherwise be refused and
    // not just told. With lead 4 in force, an append under 3 is stale and one under 5 is refused.
    if (lead < log_.leadNumber()) return {Verdict::stale, {}};
    const std::string who = "device " + std::to_string(device);
    auto refuse = [](std::string reason) { return AppendCheck{Verdict::refuse, std::move(reason)}; };
    if (lead > log_.leadNumber()) return refuse(who + " appended under a lead it was never given");
    if (device != log_.leader()) return refuse(who + " appended without the lead");
    // Records must follow from the whole log: with 500 bytes in it and 480 sent to the leader, its
    // append is refused.
    if (members_[device - 1].sent != log_.bytes().size()) return refuse(who + " appended before it had the whole log");
    const replay::RecordReader::Trial trial = log_.tryFeed(records);
    if (!trial.problem.empty()) return refuse(who + " sent a damaged log: " + trial.problem);
    if (trial.insideRecord) return refuse(who + " sent part of a record");
    for (std::size_t i = 0; i < trial.events.size(); ++i) {
        const Event& event = trial.events[i];
        if (event.type != RecordType::lead) continue;
        if (i + 1 != trial.events.size()) return refuse(who + " appended records after handing over the lead");
        if (event.device == device || !present(event.device)) {
            return refuse(who + " handed the lead to no other device of the session");
        }
    }
    return {};
}

bool SessionRoom::append(uint32_t device, uint64_t lead, std::string_view records) {
    // May replace an overdue leader first; its append then carries an older lead number and comes
    // out stale.
    tick();
    const AppendCheck checked = checkAppend(device, lead, records);
    switch (checked.verdict) {
        case AppendCheck::Verdict::ignore: return false;
        case AppendCheck::Verdict::stale: members_[device - 1].stale = true; return false;
        case AppendCheck::Verdict::refuse: close(checked.reason); return false;
        case AppendCheck::Verdict::take: break;
    }
    log_.feed(records);
    // The sender made these bytes, so they count as sent and receive() does not return them.
    members_[device - 1].sent = log_.bytes().size();
    if (log_.leader() != device) handedTo(log_.leader());
    return true;
}

void SessionRoom::handedTo(uint32_t device) {
    std::erase(requests_, device);
    // The next waiting request gets its full time, counted from when the new leader receives it.
    requestReachedLeader_.reset();
}

void SessionRoom::requestLead(uint32_t device) {
    tick();
    if (closed() || !present(device) || device == log_.leader()) return;
    if (std::find(requests_.begin(), requests_.end(), device) == requests_.end()) requests_.push_back(device);
}

void SessionRoom::reportCaughtUp(uint32_t device, bool caughtUp) {
    if (Member* m = member(device)) m->caughtUp = caughtUp;
}

// Without a usable request there are two passes over the devices. If 1 leads, 2 is behind and 3 is
// caught up, 3 is chosen; if both are behind, 2 is.
std::optional<uint32_t> SessionRoom::nextLeader() const {
    const uint32_t leader = log_.leader();
    auto eligible = [&](uint32_t device, bool mustBeCaughtUp) {
        return device != leader && present(device) && (!mustBeCaughtUp || members_[device - 1].caughtUp);
    };
    for (uint32_t device : requests_) {
        if (eligible(device, true)) return device;
    }
    for (bool mustBeCaughtUp : {true, false}) {
        for (uint32_t device = firstDevice; device <= members_.size(); ++device) {
            if (eligible(device, mustBeCaughtUp)) return device;
        }
    }
    return std::nullopt;
}

void SessionRoom::appendLead(uint32_t device) {
    if (log_.ended()) return;
    // Stamped with the last record's place and time: where it takes effect
    // is found by every replica from the log itself.
    Event lead;
    lead.type = RecordType::lead;
    if (!log_.events().empty()) {
        lead.position = log_.events().back().position;
        lead.time = log_.events().back().time;
    }
    lead.lead = log_.leadNumber() + 1;
    lead.device = device;
    log_.feed(replay::encodeEvent(lead));
    handedTo(device);
}

void SessionRoom::replaceLeader() {
    if (std::optional<uint32_t> next = nextLeader()) appendLead(*next);
}

void SessionRoom::leave(uint32_t device) {
    Member* m = member(device);
    if (m == nullptr || !m->present) return;
    // The entry stays, so the other devices keep their numbers.
    m->present = false;
    std::erase(requests_, device);
    if (device == log_.leader() && !closed()) replaceLeader();
}

void SessionRoom::rejoin(uint32_t device) {
    if (Member* m = member(device)) {
        // A device cut off and taken for lost comes back this way too.
        m->present = !closed();
        m->sent = 0;
        m->stale = false;
        m->caughtUp = false;
    }
}

void SessionRoom::tick() {
    if (closed() || requests_.empty() || !requestReachedLeader_) return;
    if (log_.ended()) {
        requests_.clear();
        requestReachedLeader_.reset();
        return;
    }
    // The leader did not hand over in time, whatever its keys: the first
    // requester leads.
    if (clock_() - *requestReachedLeader_ > replaceAfter) appendLead(requests_.front());
}

Delivery SessionRoom::receive(uint32_t device) {
    tick();
    Delivery delivery;
    Member* m = member(device);
    if (m == nullptr) {
        delivery.closed = "no such device in the session";
        return delivery;
    }
    const std::size_t size = log_.bytes().size();
    delivery.log = log_.bytes().substr(std::min(m->sent, size));
    // Later calls start from here, so each byte goes out once unless rejoin() sets the count back
    // to 0.
    m->sent = std::max(m->sent, size);
    delivery.stale = m->stale;
    m->stale = false;
    if (device == log_.leader() && !requests_.empty() && !closed()) {
        delivery.request = requests_.front();
        if (!requestReachedLeader_) requestReachedLeader_ = clock_();
    }
    if (closed()) delivery.closed = closedBecause_;
    return delivery;
}

int64_t SessionRoom::quietFor() {
    if (closed() || requests_.empty() || !requestReachedLeader_) return INT64_MAX;
    // The extra 1 matches the strict comparison in tick(): a request delivered at 1,000,000 is
    // overdue from 3,500,001, so at 3,000,000 this returns 500,001.
    return std::max<int64_t>(0, *requestReachedLeader_ + replaceAfter + 1 - clock_());
}

}  // namespace volmark::session
