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

void EventTapWatchdog::pruneTaps(std::vector<std::shared_ptr<Tap>>& valid) {
    {
        std::lock_guard lock(lock_);
        valid.assign(taps_.begin(), taps_.end());
    }
    // Asked outside the lock; taps registered meanwhile stay for the next check. The valid taps
    // keep their order at the front, the gone ones end up behind them.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        if (!valid[i]->isValid()) continue;
        if (kept != i) std::swap(valid[kept], valid[i]);
        ++kept;
    }
    if (kept == valid.size()) return;
    {
        std::lock_guard lock(lock_);
        const auto gone = valid.begin() + static_cast<std::ptrdiff_t>(kept);
        std::erase_if(taps_, [&](const std::shared_ptr<Tap>& tap) { return std::find(gone, valid.end(), tap) != valid.end(); });
    }
    // The dropped taps (and their ports) are released here, outside the lock.
    valid.resize(kept);
}

int EventTapWatchdog::check(bool trusted, double now) {
    // The list of one check lends its storage to the next; a check run from within a tap's
    // operation finds none to borrow and makes its own.
    std::vector<std::shared_ptr<Tap>> taps = std::move(checkList_);
    pruneTaps(taps);
    const PermissionChange change = permissionChange(trusted, now);
    int switchedOn = 0;
    if (!trusted) {
        for (auto& tap : taps) {
            if (tap->isEnabled()) tap->disable();
        }
    } else if (change != PermissionChange::regranted) {
        for (auto& tap : taps) {
            if (tap->isEnabled()) continue;
            tap->enable();
            ++switchedOn;
        }
        reenabledCount_ += switchedOn;
    }
    taps.clear();
    checkList_ = std::move(taps);
    if (change == PermissionChange::regranted) {
        if (auto callback = onRegranted) callback();
    } else if (change == PermissionChange::revoked) {
        if (auto callback = onRevoked) callback();
    }
    return switchedOn;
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
