#include "program/device_transport.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace volmark {

DeviceTransport::DeviceTransport(std::unique_ptr<NetworkTransport> network, Hooks hooks)
    : network_(std::move(network)), hooks_(std::move(hooks)) {
    for (uint32_t device = session::firstDevice; device <= network_->device(); ++device) heardOf_.insert(device);
}

int64_t DeviceTransport::clock() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool DeviceTransport::append(std::string_view records, uint64_t lead) {
    // What a device away from the room answers belongs to a run it will
    // play again from the log.
    if (away_) return true;
    return network_->append(records, lead);
}

void DeviceTransport::reportCaughtUp(bool caughtUp) {
    caughtUp_ = caughtUp;
    if (!away_ && !toldNotCaughtUp_) network_->reportCaughtUp(caughtUp);
}

void DeviceTransport::rejoin() {
    // A transport joined anew sends the whole log by itself.
    if (fresh_) {
        fresh_ = false;
        return;
    }
    network_->rejoin();
}

bool DeviceTransport::mayLeaveLead() const {
    if (!hooks_.canLead || !hooks_.joinAgain || platform_ == nullptr) return false;
    if (network_->watching() || !platform_->leading() || hooks_.canLead()) return false;
    // Another player in the room takes the lead: as the relay says, or,
    // before it has, one heard of at some time.
    if (const auto& members = network_->members()) {
        return std::any_of(members->players.begin(), members->players.end(),
                           [&](uint32_t device) { return device != network_->device(); });
    }
    return heardOf_.size() > 1;
}

session::Delivery DeviceTransport::receive() {
    if (hooks_.canLead && !network_->watching()) {
        const bool canLead = hooks_.canLead();
        if (!canLead && !toldNotCaughtUp_) {
            network_->reportCaughtUp(false);
            toldNotCaughtUp_ = true;
        } else if (canLead && toldNotCaughtUp_) {
            toldNotCaughtUp_ = false;
            if (caughtUp_) network_->reportCaughtUp(*caughtUp_);
        }
    }
    if (mayLeaveLead()) return leaveUntilBack();
    session::Delivery delivery = network_->receive();
    if (delivery.request && *delivery.request != 0) heardOf_.insert(*delivery.request);
    if (!delivery.log.empty() && !logSince_) logSince_ = clock();
    report();
    return delivery;
}

session::Delivery DeviceTransport::leaveUntilBack() {
    away_ = true;
    network_->leave();
    report();
    while (!hooks_.canLead()) {
        if (hooks_.awaitCanLead) hooks_.awaitCanLead();
    }
    session::Delivery delivery;
    try {
        network_ = hooks_.joinAgain();
    } catch (const std::exception& failure) {
        delivery.closed = std::string("this device could not come back to the room: ") + failure.what();
        return delivery;
    }
    away_ = false;
    fresh_ = true;
    toldNotCaughtUp_ = false;
    caughtUp_.reset();
    heardOf_.insert(network_->device());
    // The replica runs its game again from the log the new connection
    // brings, as a leader whose appends were refused does.
    delivery.stale = true;
    report();
    return delivery;
}

void DeviceTransport::report() {
    if (platform_ == nullptr) return;
    timeCatchUp();
    if (!hooks_.status) return;
    DeviceStatus status;
    status.device = network_->device();
    status.leader = platform_->log().leader();
    // Back in the room, the replica still leads until it runs its game
    // again (the stale delivery): it leads nothing meanwhile.
    status.leading = platform_->leading() && !away_ && !fresh_;
    status.away = away_;
    status.caughtUp = platform_->caughtUp();
    heardOf_.insert(status.leader);
    status.devices = heardOf_;
    if (const auto& members = network_->members(); members && !away_) {
        status.membersKnown = true;
        status.present = members->players;
        status.watchers = members->watchers;
    }
    status.frames = platform_->frames();
    status.frameDigest = platform_->lastFrameDigest();
    const auto& events = platform_->log().events();
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (event->type == replay::RecordType::frame) {
            status.logFrameDigest = event->digest;
            break;
        }
    }
    if (reported_ && status == last_) return;
    // Frames alone change at every call: they are told ten times a second.
    const int64_t now = clock();
    DeviceStatus sameFrames = status;
    sameFrames.frames = last_.frames;
    sameFrames.frameDigest = last_.frameDigest;
    sameFrames.logFrameDigest = last_.logFrameDigest;
    sameFrames.caughtUp = last_.caughtUp;
    if (reported_ && sameFrames == last_ && now - reportedAt_ < 100'000) return;
    reported_ = true;
    reportedAt_ = now;
    last_ = status;
    hooks_.status(status);
}

void DeviceTransport::timeCatchUp() {
    if (timed_ || !logSince_ || platform_->log().events().empty()) return;
    if (!platform_->caughtUp()) {
        behind_ = true;
        return;
    }
    // Only the first catching up counts. A device that started the session,
    // or joined it before the log held much, was never behind: it says
    // nothing, and neither does it when it falls behind later.
    timed_ = true;
    if (behind_ && hooks_.caughtUp) hooks_.caughtUp({platform_->frames(), clock() - *logSince_});
}

}  // namespace volmark
