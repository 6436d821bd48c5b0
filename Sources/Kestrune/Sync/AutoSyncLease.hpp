#pragma once

#include "Platform/AXElement.hpp"

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace kestrune {

class UserDefaults;

// The event monitor's record of Auto Sync switched off for a relative adjustment. Times are
// uptime seconds: a wall clock set back must not leave a press outstanding for ever.
struct AutoSyncLease {
    std::optional<bool> original;  // Lightroom's state when the lease began; none: no lease
    std::optional<bool> pending;   // the state the last press aims at, not read back yet
    double attemptedAt = 0;        // uptime of the last press
    std::optional<bool> failedDesired;  // a state no press could reach during this lease

    bool isHeld() const { return original.has_value(); }
    bool operator==(const AutoSyncLease&) const = default;
};

// Lightroom's Auto Sync as the event monitor reads it: the state, and the menu item that toggles
// it (none: the state cannot be read).
struct NativeAutoSyncControl {
    bool enabled = false;
    AXElementRef item;
};

// The lease rules: switching Auto Sync off before a relative adjustment and putting it back
// afterwards, also after a restart ("restoreNativeAutoSync" is true while a lease that began
// with Auto Sync on is held). Works through the operations it is given. Main thread only.
class AutoSyncLeaseKeeper {
public:
    static constexpr const char* kRestoreKey = "restoreNativeAutoSync";
    static constexpr double kPressTimeout = 2.0;
    static constexpr double kRestoreInterval = 0.15;
    static constexpr const char* kSwitching = "suspendingAutoSync";
    static constexpr const char* kUnreadable = "Cannot read Auto Sync — open Develop with several photos selected";
    static constexpr const char* kRefused = "Could not switch off Auto Sync — relative mode not started";
    static constexpr const char* kNotRestored = "Auto Sync could not be restored — check its switch in Lightroom";

    struct Operations {
        // The event monitor's reading of the control (required).
        std::function<NativeAutoSyncControl()> readControl;
        // Whether a menu item may be pressed; axElementEnabled when not given.
        std::function<bool(const AXElementRef&)> isEnabled;
        // Sets the event monitor's relative-adjustment state text (required).
        std::function<void(const std::string&)> setRelativeState;
        // Sets the widget command service's status text, if that service still exists (may be empty).
        std::function<void(const std::string&)> setStatus;
    };

    // Starts as at launch: holding a lease to restore Auto Sync when "restoreNativeAutoSync" says so.
    AutoSyncLeaseKeeper(Operations operations, UserDefaults& defaults);

    // Before a relative adjustment: true when Auto Sync is off and the adjustment may start.
    // Otherwise it sets the relative state to why not (or that a press is on its way).
    bool prepareNativeAutoSync();
    // Between relative adjustments (the event monitor calls it every 0.025 s): puts Auto Sync back.
    void restoreNativeAutoSync();

    const AutoSyncLease& lease() const { return lease_; }
    double autoSyncCheckAt() const { return autoSyncCheckAt_; }

private:
    bool press(const AXElementRef& item) const;

    Operations operations_;
    UserDefaults& defaults_;
    AutoSyncLease lease_;
    double autoSyncCheckAt_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kestrune
