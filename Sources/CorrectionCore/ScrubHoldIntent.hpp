#pragma once

#include "CorrectionCore/ScrubStatus.hpp"

#include <limits>
#include <optional>
#include <string>

namespace kestrune {

// The hold of one correction: whether its key holds the mode or a lock keeps it on, the plug-in
// run and catalog it belongs to, the tap and double-tap rules, and when a gesture may begin.
//
//   idle --press--> held by the press --release--> idle (a short press leaves a tap)
//   a press ≤ 0.38 s after a tap (allowed double taps) flips the lock: idle → locked and held,
//   locked → idle at once; a release keeps a lock; cancel, or observing another run or catalog
//   or an "error" record, ends everything.
class ScrubHoldIntent {
public:
    static constexpr double kNavigationSettle = 0.12;

    bool held() const { return physicalActive_ || locked_; }
    bool locked() const { return locked_; }
    bool keyIsDown() const { return keyIsDown_; }
    bool physicalActive() const { return physicalActive_; }
    double doubleTapGap() const { return doubleTapGap_; }
    double maximumTapDuration() const { return maximumTapDuration_; }
    const std::string& generation() const { return generation_; }
    const std::string& catalog() const { return catalog_; }

    // Back to the initial value.
    void cancel() { *this = ScrubHoldIntent(); }
    // True when the press was taken in.
    bool press(const std::optional<ScrubStatus>& context, double now, bool allowDoubleTap);
    void release(double now);
    // False when nothing is held or the hold has just been cancelled.
    bool observe(const std::optional<ScrubStatus>& status);
    // A navigation during the hold: the next gesture needs a record stamped at least 0.12 s later
    // (and, when `requireNewOwner`, another photo than `from`).
    void navigate(const std::optional<std::string>& from, double now, bool requireNewOwner);
    bool mayBegin(const std::optional<ScrubStatus>& status, double now, bool nativeReady, bool inputSettled) const;
    // Switches the lock; true when it switched.
    bool toggleLock(const std::optional<ScrubStatus>& context);

private:
    bool locked_ = false;
    bool keyIsDown_ = false;
    bool physicalActive_ = false;
    std::string generation_;
    std::string catalog_;
    double earliestStatus_ = -std::numeric_limits<double>::infinity();
    std::optional<std::string> changedFromOwner_;
    double pressedAt_ = 0;
    std::optional<double> lastTapUp_;
    bool suppressTap_ = false;
    double doubleTapGap_ = 0.38;
    double maximumTapDuration_ = 0.25;
};

}  // namespace kestrune
