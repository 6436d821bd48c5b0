#pragma once

#include "CorrectionCore/CropToolLease.hpp"
#include "CorrectionCore/ScrubHoldIntent.hpp"
#include "CorrectionCore/ScrubStatus.hpp"

#include <optional>
#include <string>

namespace kestrune {

// What a press of the crop key does to the hold, whether the plug-in may still acknowledge a new
// crop session, and whether a click may go to Lightroom's own crop frame.
struct CropActivationPolicy {
    static constexpr double kAcknowledgementWindow = 0.45;

    // Hold mode: the intent's own press, never a double tap. Toggle-key mode: the first press locks
    // on the record's run and catalog, the next switches the mode off (true).
    static bool press(ScrubHoldIntent& hold, const std::optional<ScrubStatus>& context, double now, bool toggle);
    // The record is eligible and still "ready" (or "active" with an older session) less than 0.45 s
    // after the session was asked for.
    static bool awaitingAcknowledgement(const ScrubStatus& status, const std::string& session, double startedAt,
                                        double now);
    // The record belongs to the lease's run, catalog and photo, is eligible, "ready" or "active",
    // at most 0.2 s old, and its message is "crop|…|crop".
    static bool nativeDragReady(const std::optional<ScrubStatus>& status, const std::optional<CropToolLease>& lease,
                                double now);
};

}  // namespace kestrune
