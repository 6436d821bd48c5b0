#include "CorrectionFeature/EventTapWatchdog.hpp"

#include "Platform/Accessibility.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <algorithm>

namespace kestrune {
namespace {

constexpr double kCheckInterval = 0.25;
constexpr double kCheckTolerance = 0.05;
// A permission notice can arrive before the trust state it announces reads as changed.
constexpr double kNoticeRecheckDelay = 0.1;

}  // namespace

EventTapWatchdog& EventTapWatchdog::shared() {
    static SharedInstance<EventTapWatchdog> instance;
    return instance.get([] { return std::make_shared<EventTapWatchdog>(0.5); });
}

EventTapWatchdog::EventTapWatchdog(double revocationDelay)
    : revocationDelay_(revocationDelay), lifeline_(this, [](EventTapWatchdog*) {}) {}

EventTapWatchdog::~EventTapWatchdog() {
    if (timer_) timer_->cancel();
}

void EventTapWatchdog::registerTap(EventTapPortPtr port) {
    if (!port) return;
    registerTap(Tap{
        [port] { return port->isValid(); },
        [port] { return port->isEnabled(); },
        [port] { port->setEnabled(true); },
        [port] { port->setEnabled(false); },
    });
}

void EventTapWatchdog::registerTap(Tap tap) {
    auto entry = std::make_shared<Tap>(std::move(tap));
    std::lock_guard lock(lock_);
    taps_.push_back(std::move(entry));
}

void EventTapWatchdog::start() {
    if (timer_) return;
    checkNow();
    auto& platform = Platform::current();
    std::weak_ptr<EventTapWatchdog> weak = lifeline_;
    // Common mode, so that the checks go on while a menu tracks; the tolerance lets the system
    // coalesce the check with other wake-ups.
    timer_ = platform.mainLoop.scheduleTimer(kCheckInterval, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) self->checkNow();
    });
    timer_->setTolerance(kCheckTolerance);
    observer_ = platform.distributedNotifications.addObserver(
        kAccessibilityApiNotification, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            auto self = weak.lock();
            if (!self) return;
            self->checkNow();
            Platform::current().mainLoop.asyncAfter(kNoticeRecheckDelay, [weak] {
                if (auto again = weak.lock()) again->checkNow();
            });
        });
}

void EventTapWatchdog::checkNow() {
    auto& platform = Platform::current();
    check(platform.accessibility.isProcessTrusted(), platform.clock.uptime());
}

std::vector<std::shared_ptr<EventTapWatchdog::Tap>> EventTapWatchdog::pruneTaps() {
    std::vector<std::shared_ptr<Tap>> all;
    {
        std::lock_guard lock(lock_);
        all = taps_;
    }
    // Asked outside the lock; taps registered meanwhile stay for the next check.
    std::vector<std::shared_ptr<Tap>> valid;
    std::vector<std::shared_ptr<Tap>> gone;
    for (auto& tap : all) (tap->isValid() ? valid : gone).push_back(tap);
    if (!gone.empty()) {
        std::lock_guard lock(lock_);
        std::erase_if(taps_, [&gone](const std::shared_ptr<Tap>& tap) {
            return std::find(gone.begin(), gone.end(), tap) != gone.end();
        });
    }
    // `gone` and `all` release the dropped taps (and their ports) here, outside the lock.
    return valid;
}

int EventTapWatchdog::check(bool trusted, double now) {
    std::vector<std::shared_ptr<Tap>> taps = pruneTaps();
    PermissionChange change = permissionChange(trusted, now);
    if (trusted) {
        if (change == PermissionChange::regranted) {
            if (auto callback = onRegranted) callback();
            return 0;
        }
        int switchedOn = 0;
        for (auto& tap : taps) {
            if (tap->isEnabled()) continue;
            tap->enable();
            ++switchedOn;
        }
        reenabledCount_ += switchedOn;
        return switchedOn;
    }
    for (auto& tap : taps) {
        if (tap->isEnabled()) tap->disable();
    }
    if (change == PermissionChange::revoked) {
        if (auto callback = onRevoked) callback();
    }
    return 0;
}

EventTapWatchdog::PermissionChange EventTapWatchdog::permissionChange(bool trusted, double now) {
    std::optional<bool> previous = lastTrusted_;
    lastTrusted_ = trusted;
    if (trusted) {
        missingSince_.reset();
        if (!revoked_) return PermissionChange::none;
        revoked_ = false;
        return PermissionChange::regranted;
    }
    if (previous.value_or(false)) {
        missingSince_ = now;
    } else if (!missingSince_) {
        // No check of this run has seen the permission granted.
        return PermissionChange::none;
    }
    if (revoked_ || now - *missingSince_ < revocationDelay_) return PermissionChange::none;
    revoked_ = true;
    revokedSinceLaunch_ = true;
    return PermissionChange::revoked;
}

bool EventTapWatchdog::mayEnableTaps() const {
    if (lastTrusted_.has_value() && !*lastTrusted_) return false;
    return Platform::current().accessibility.isProcessTrusted();
}

}  // namespace kestrune
