#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "Platform/Logger.hpp"
#include "Platform/RunLoop.hpp"

namespace kestrune {

// The acknowledgement pulse of a sync request handed to the plug-in: `active` turns on at each
// acknowledgement and off 0.55 s after the last one. The widget's copy button shows it.
// Main thread only.
class SyncClickFeedback : public ObservableObject {
public:
    static constexpr double kDuration = 0.55;

    SyncClickFeedback() = default;
    ~SyncClickFeedback() override;

    static SyncClickFeedback& shared();

    // Sets `active` (observers hear of it even when it was already on) and restarts the 0.55 s.
    void acknowledge();
    bool active() const { return active_; }

private:
    void dismiss();

    bool active_ = false;
    TimerHandle dismissal_;
    Logger log_{"com.kestrune.app", "SyncClickFeedback"};
};

}  // namespace kestrune
