// The lead handed from device to device at the points of a match where it
// is hardest: at the turn banner, in the result screen's drum roll (a pause
// that writes no records), in the credits' wait and the fatal stop's
// endless wait (both woken by the request), with SPACE held, with two
// requests at once, with the old or the new leader lost on the way, with
// a leader cut off while keys it kept were still going out, and with a
// kept key due in a polling loop whose backend idles.
// Whatever happens, every device still there ends with the same log, which
// verifies as a replay, the same status, and the same last frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/set1.hpp"
#include "program/replay/replay_format.hpp"
#include "program/session/session_fixture.hpp"

namespace volmark::testing {
namespace {

using replay::Event;
using replay::RecordType;

constexpr uint8_t harmless = 30;  // a letter key, which neither the banner nor the menu reads
// The banner looks at the keys once every 100 ms: a key held shorter may
// come and go unseen, so the scripts hold it longer there.
constexpr int64_t bannerHold = 200'000;

// From the main menu a new game of two players to the first turn banner,
// which shows from 1.7 s on.
KeyScript toTheBanner() {
    KeyScript script;
    script.clock = 45296.78;
    script.addTap(500'000, set1::space);
    script.addType(1'000'000, "2");
    script.addType(1'100'000, "n");
    return script;
}

// The first gun fires at the lowest power, its shell falls back on it and
// the other player wins: the result screen's drum roll runs from 5.93 s to
// 7.93 s.
KeyScript toTheResult() {
    KeyScript script = toTheBanner();
    script.addTap(3'000'000, set1::space);
    script.addTap(5'000'000, set1::space, 30'000);
    return script;
}

// From the main menu's first item: Exit, then the credits' 5 s.
void exitFrom(KeyScript& script, int64_t at) {
    for (int i = 0; i < 3; ++i) script.addTap(at + i * 500'000, set1::down);
    script.addTap(at + 1'500'000, set1::space);
}

struct Case {
    const char* name;
    std::function<std::vector<KeyScript>()> scripts;
    std::vector<int64_t> loseAt;  // per device, -1 for never
    bool readOnlyOptions = false;
    int status = 0;
    // The devices that lead in turn after the first, in the log's order.
    std::vector<uint32_t> leaders;
    std::function<void(const std::vector<Event>&)> check;
    std::function<void(SessionHarness&)> setUp = {};
    std::function<void(SessionHarness&)> checkDevices = {};
};

std::vector<Event> leadsOf(const std::vector<Event>& events) {
    std::vector<Event> leads;
    std::copy_if(events.begin(), events.end(), std::back_inserter(leads),
                 [](const Event& event) { return event.type == RecordType::lead; });
    return leads;
}

// The keys released with the first hand-over: at the lead's own call,
// just before it.
std::vector<uint8_t> releasedWithFirstLead(const std::vector<Event>& events) {
    const auto lead = std::find_if(events.begin(), events.end(), [](const Event& e) { return e.type == RecordType::lead; });
    std::vector<uint8_t> released;
    for (auto at = lead; at != events.begin() && (at - 1)->type == RecordType::key && (at - 1)->position == lead->position;) {
        --at;
        released.insert(released.begin(), at->byte);
    }
    return released;
}

const Case cases[] = {
    {"AtTheBanner",
     [] {
         KeyScript other;
         other.addTap(2'500'000, set1::escape, bannerHold);
         exitFrom(other, 4'500'000);
         return std::vector<KeyScript>{toTheBanner(), other};
     },
     {}, false, 0, {2}, {}},
    {"InTheDrumRoll",
     [] {
         KeyScript other;
         other.addTap(6'500'000, set1::space);
         other.addTap(12'000'000, set1::space);
         exitFrom(other, 13'000'000);
         return std::vector<KeyScript>{toTheResult(), other};
     },
     {}, false, 0, {2},
     [](const std::vector<Event>& events) {
         // Handed over inside the drum roll's pause, which the new leader makes.
         const Event lead = leadsOf(events).front();
         EXPECT_GT(lead.time, 6'400'000);
         EXPECT_LT(lead.time, 6'600'000);
     }},
    {"InTheCreditsWait",
     [] {
         KeyScript first = toTheResult();
         first.addTap(12'000'000, set1::space);
         exitFrom(first, 13'000'000);
         KeyScript other;
         other.addType(16'000'000, "x");
         return std::vector<KeyScript>{first, other};
     },
     {}, false, 0, {2},
     [](const std::vector<Event>& events) {
         // The kept key ends the 5 s wait at once, by a key.
         const Event& wait = events[events.size() - 2];
         EXPECT_EQ(wait.type, RecordType::keyWait);
         EXPECT_EQ(wait.byte, static_cast<uint8_t>(replay::WaitEnd::key));
         EXPECT_LT(wait.time, 16'100'000);
     }},
    {"InTheFatalStop",
     [] {
         KeyScript first = readKeyScript(std::filesystem::path(VOLMARK_SOURCE_DIR) / "tests/replays/options_edit_and_done.keys");
         std::erase_if(first.inputs, [](const ScriptedInput& input) { return input.at > 6'600'000; });
         KeyScript other;
         other.addType(7'000'000, "q");
         return std::vector<KeyScript>{first, other};
     },
     {}, true, 1, {2},
     [](const std::vector<Event>& events) {
         const Event& wait = events[events.size() - 2];
         EXPECT_EQ(wait.type, RecordType::keyWait);
         EXPECT_LT(wait.seconds, 0);
         EXPECT_LT(wait.time, 7'100'000);
     }},
    {"WithSpaceHeld",
     [] {
         KeyScript first = toTheResult();
         first.inputs.push_back({12'000'000, false, set1::space, {}});
         first.inputs.push_back({13'000'000, false, set1::released(set1::space), {}});
         KeyScript other;
         other.addTap(12'300'000, harmless);
         exitFrom(other, 14'000'000);
         return std::vector<KeyScript>{first, other};
     },
     {}, false, 0, {2},
     [](const std::vector<Event>& events) {
         // The lead stays while SPACE is down and goes once it is up.
         const Event lead = leadsOf(events).front();
         EXPECT_GE(lead.time, 13'000'000);
         EXPECT_LT(lead.time, 13'100'000);
         EXPECT_TRUE(releasedWithFirstLead(events).empty());
         const auto release = std::find_if(events.begin(), events.end(), [](const Event& e) {
             return e.type == RecordType::key && e.byte == set1::released(set1::space) && e.time >= 12'000'000;
         });
         ASSERT_NE(release, events.end());
         EXPECT_EQ(release->time, 13'000'000);
     }},
    {"WithSpaceHeldTooLong",
     [] {
         KeyScript first = toTheResult();
         first.inputs.push_back({12'000'000, false, set1::space, {}});
         first.inputs.push_back({15'000'000, false, set1::released(set1::space), {}});
         KeyScript other;
         other.addTap(12'300'000, harmless);
         exitFrom(other, 15'500'000);
         return std::vector<KeyScript>{first, other};
     },
     {}, false, 0, {2},
     [](const std::vector<Event>& events) {
         // Two seconds after the request, the lead goes with SPACE released
         // in the log; the old leader's own release later asks for nothing.
         const Event lead = leadsOf(events).front();
         EXPECT_GE(lead.time, 14'300'000);
         EXPECT_LT(lead.time, 14'400'000);
         EXPECT_EQ(releasedWithFirstLead(events), std::vector<uint8_t>{set1::released(set1::space)});
     }},
    {"TwoRequestsAtOnce",
     [] {
         KeyScript second;
         second.addTap(2'500'000, set1::escape, bannerHold);
         KeyScript third;
         third.addTap(2'500'000, harmless);
         exitFrom(third, 4'500'000);
         return std::vector<KeyScript>{toTheBanner(), second, third};
     },
     {}, false, 0, {2, 3}, {}},
    {"OldLeaderLostMidHandOver",
     [] {
         KeyScript second;
         second.addTap(2'500'000, set1::escape, bannerHold);
         exitFrom(second, 4'500'000);
         return std::vector<KeyScript>{toTheBanner(), second, KeyScript{}};
     },
     {2'500'000, -1, -1}, false, 0, {2},
     [](const std::vector<Event>& events) {
         // The relay's lead, stamped where the lost leader's log stopped.
         const std::vector<Event> leads = leadsOf(events);
         const auto lead = std::find(events.begin(), events.end(), leads.front());
         EXPECT_EQ(lead->position, (lead - 1)->position);
     }},
    {"NewLeaderLostMidHandOver",
     [] {
         KeyScript second;
         second.addTap(2'500'000, set1::escape, bannerHold);
         KeyScript third;
         third.addTap(2'550'000, set1::escape, bannerHold);
         exitFrom(third, 4'500'000);
         return std::vector<KeyScript>{toTheBanner(), second, third};
     },
     {-1, 2'600'000, -1}, false, 0, {2, 3}, {}},
    // The relay takes the leader for lost while it still runs: its next
    // append is refused, and it runs its game again from the log, following.
    {"CutOffLeaderRejoins",
     [] {
         KeyScript other;
         other.addTap(3'000'000, set1::escape, bannerHold);
         exitFrom(other, 5'000'000);
         return std::vector<KeyScript>{toTheBanner(), other};
     },
     {}, false, 0, {2}, {}, [](SessionHarness& session) { session.device(1).cutOffAt = 2'300'000; },
     [](SessionHarness& session) {
         // Taken for lost, it is there again only by having rejoined.
         EXPECT_TRUE(session.room().present(1));
         ASSERT_EQ(session.device(1).said.size(), 1u);
         EXPECT_TRUE(session.device(1).said[0].ends_with(" frames match")) << session.device(1).said[0];
     }},
    // Cut off while a key it kept as a follower was still going out (its
    // release, 100 ms after the press): the run it was kept for is over,
    // and the key with it. When the device leads again, its new press acts
    // at once, not as far after the lead as it came after the stale key.
    {"CutOffWithAKeptKey",
     [] {
         KeyScript first = toTheBanner();
         first.addTap(2'500'000, harmless, 100'000);
         first.addTap(4'000'000, set1::space);
         first.addTap(4'500'000, set1::escape);
         exitFrom(first, 6'000'000);
         // Held, the key keeps the lead here until 2.8 s: the first device's
         // press and release are both kept by then.
         KeyScript other;
         other.addTap(2'000'000, harmless, 800'000);
         return std::vector<KeyScript>{first, other};
     },
     {}, false, 0, {2, 1, 2, 1},
     [](const std::vector<Event>& events) {
         const std::vector<Event> leads = leadsOf(events);
         ASSERT_EQ(leads.size(), 4u);
         const auto lead = std::find(events.begin(), events.end(), leads.back());
         const auto press = std::find_if(lead, events.end(), [](const Event& e) {
             return e.type == RecordType::key && e.byte == set1::space;
         });
         ASSERT_NE(press, events.end());
         EXPECT_LT(press->time - lead->time, 50'000);
     },
     [](SessionHarness& session) { session.device(1).cutOffAt = 2'850'000; }},
    // A release kept with its press while the lead was on its way (the old
    // leader held a key) goes out at its own time in the polling loop after
    // the banner (SPACE up), although the backend's polls there wait for its
    // next input: it went out only with that, a second later.
    {"KeptReleaseInAnIdlePollingLoop",
     [] {
         KeyScript first = toTheBanner();
         first.addTap(2'000'000, harmless, 800'000);
         KeyScript other;
         other.addTap(2'500'000, set1::space, bannerHold);
         other.addTap(4'500'000, set1::escape);
         exitFrom(other, 6'000'000);
         return std::vector<KeyScript>{first, other};
     },
     {}, false, 0, {2},
     [](const std::vector<Event>& events) {
         const Event lead = leadsOf(events).front();
         const auto release = std::find_if(events.begin(), events.end(), [&](const Event& e) {
             return e.type == RecordType::key && e.byte == set1::released(set1::space) && e.time >= lead.time;
         });
         ASSERT_NE(release, events.end());
         EXPECT_LT(release->time - lead.time, bannerHold + 50'000);
     },
     [](SessionHarness& session) { session.device(2).backend.idleLikeABackend(1'000'000); }},
    // A leader whose window is closed writes no end record and leaves as a
    // lost leader does; the others play on.
    {"LeaderWindowClosed",
     [] {
         KeyScript other;
         other.addTap(3'000'000, set1::escape, bannerHold);
         exitFrom(other, 5'000'000);
         return std::vector<KeyScript>{toTheBanner(), other, KeyScript{}};
     },
     {}, false, 0, {2},
     [](const std::vector<Event>& events) {
         const auto lead = std::find_if(events.begin(), events.end(), [](const Event& e) { return e.type == RecordType::lead; });
         EXPECT_EQ(lead->position, (lead - 1)->position);
         EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.type == RecordType::end; }), 1);
     },
     [](SessionHarness& session) { session.device(1).backend.closeWindowAt = 2'300'000; },
     [](SessionHarness& session) {
         EXPECT_FALSE(session.room().present(1));
         EXPECT_EQ(session.device(1).status, std::optional<int>(0));
     }},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SessionHandOverTest : public SessionTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SessionHandOverTest, EveryDeviceEndsWithTheSameLogAndFrame) {
    const Case& c = GetParam();
    if (c.readOnlyOptions) {
        std::filesystem::permissions("data/options.cfg", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    SessionHarness session("./data/", c.scripts());
    for (std::size_t i = 0; i < c.loseAt.size(); ++i) session.device(static_cast<uint32_t>(i + 1)).loseAt = c.loseAt[i];
    if (c.setUp) c.setUp(session);
    session.play();
    session.finishAll();
    std::string said;
    for (SessionHarness::Device* device : session.present()) {
        for (const std::string& line : device->said) said += "device " + std::to_string(device->id) + ": " + line + "\n";
    }
    SCOPED_TRACE(said);
    expectOneSession(session);
    const std::vector<Event> events = replay::readReplay(session.room().log().bytes()).events;
    std::vector<uint32_t> leaders;
    for (const Event& lead : leadsOf(events)) leaders.push_back(lead.device);
    EXPECT_EQ(leaders, c.leaders);
    EXPECT_EQ(events.back().status, c.status);
    if (c.check) c.check(events);
    if (c.checkDevices) c.checkDevices(session);
}

INSTANTIATE_TEST_SUITE_P(Points, SessionHandOverTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace volmark::testing
