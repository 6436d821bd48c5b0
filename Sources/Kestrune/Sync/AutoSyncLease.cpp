/*
 * Switches Auto Sync off by pressing its menu item and later presses it back, over repeated calls
 * that never wait. A press only records the state it aims at; a later reading of the control
 * confirms it or lets it time out. The lease carries this between both methods, and the stored key
 * carries it across a restart.
 */
#include "Kestrune/Sync/AutoSyncLease.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

namespace kestrune {
AutoSyncLeaseKeeper::AutoSyncLeaseKeeper(Operations operations, UserDefaults& defaults)
    : operations_(std::move(operations)), defaults_(defaults) {
    if (!operations_.isEnabled) operations_.isEnabled = axElementEnabled;
    // The key is only ever stored for a lease that began with Auto Sync on, so true is the state
    // to go back to.
    if (defaults_.boolean(kRestoreKey)) lease_.original = true;
}

// True means the press was accepted, not that the state has changed.
bool AutoSyncLeaseKeeper::press(const AXElementRef& item) const {
    if (!item || !operations_.isEnabled(item)) return false;
    return item->performAction(AXAction::press) == kAXErrorSuccess;
}

bool AutoSyncLeaseKeeper::prepareNativeAutoSync() {
    enum class Outcome { ready, switching, unreadable, refused };
    NativeAutoSyncControl control = operations_.readControl();
    std::optional<bool> state;
    if (control.item) {
        state = control.enabled;
        // Stored before the press, so that a quit right after it still leads to a restore at the
        // next launch.
        if (!lease_.isHeld() && control.enabled) defaults_.set(kRestoreKey, true);
    }
    const double now = uptime();

    Outcome outcome = Outcome::unreadable;
    if (state) {
        if (!lease_.original) lease_.original = *state;
        if (!*state) {
            lease_.pending.reset();
            lease_.failedDesired.reset();
            outcome = Outcome::ready;
        } else if (lease_.pending == false) {
            // With an empty `pending` the comparison above is false. A press 1.9 s old still
            // counts as switching, one 2.0 s old as refused.
            if (now - lease_.attemptedAt < kPressTimeout) {
                outcome = Outcome::switching;
            } else {
                lease_.pending.reset();
                lease_.failedDesired = false;
                outcome = Outcome::refused;
            }
        } else if (lease_.failedDesired == false) {
            // No further press is tried until Auto Sync reads off or the lease ends.
            outcome = Outcome::refused;
        } else if (!press(control.item)) {
            lease_.failedDesired = false;
            outcome = Outcome::refused;
        } else {
            lease_.pending = false;
            lease_.attemptedAt = now;
            outcome = Outcome::switching;
        }
    }
    // Pushes the next restore check back by the restore interval.
    autoSyncCheckAt_ = now;

    switch (outcome) {
    case Outcome::ready: return true;
    case Outcome::switching: operations_.setRelativeState(kSwitching); break;
    case Outcome::unreadable: operations_.setRelativeState(kUnreadable); break;
    case Outcome::refused: operations_.setRelativeState(kRefused); break;
    }
    return false;
}

void AutoSyncLeaseKeeper::restoreNativeAutoSync() {
    if (!lease_.isHeld()) return;
    // Six ticks of the monitor's 0.025 s loop are exactly 0.15 s: too early, however the sums round.
    if (uptime() - autoSyncCheckAt_ <= kRestoreInterval + 1e-9) return;
    autoSyncCheckAt_ = uptime();

    NativeAutoSyncControl control = operations_.readControl();
    const double now = uptime();
    // The lease stays held, so a later call tries again.
    if (!control.item) return;
    const bool state = control.enabled;
    if (lease_.pending && *lease_.pending != state && now - lease_.attemptedAt < kPressTimeout) return;
    lease_.pending.reset();

    if (state != *lease_.original) {
        // A failed switch-off leaves false here, which does not stop the press back to true. Once
        // that press fails too, only the status is set.
        if (lease_.failedDesired != lease_.original) {
            if (press(control.item)) {
                lease_.pending = lease_.original;
                lease_.attemptedAt = now;
                return;
            }
            lease_.failedDesired = lease_.original;
        }
        if (operations_.setStatus) operations_.setStatus(kNotRestored);
        return;
    }
    lease_.original.reset();
    lease_.failedDesired.reset();
    // Removed only after the original state has been read back.
    defaults_.remove(kRestoreKey);
}

}  // namespace kestrune
