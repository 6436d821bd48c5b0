/*
 * Decides on each update whether the overlay stays hidden, and for which context. The checks run
 * from the strongest reason to stop to the weakest reason to start: hold lost, identity changed,
 * error or blocked input, then confirmation of the retained context, and last a new one. The
 * context and its confirmation time are set and forgotten together, so a grace period exists only
 * after a confirmation.
 */
#include "CorrectionCore/MaskPresentationIntent.hpp"

#include <cmath>

namespace kestrune {

std::optional<MaskPresentationIntent::Context> MaskPresentationIntent::grace(double now) {
    // The first test refuses a clock that ran backwards. Confirmed at 10.0, a call at 10.5 keeps
    // the context and one at 10.7 drops it.
    if (confirmedAt_ <= now && now - confirmedAt_ <= kGrace) return retained_;
    forget();
    return std::nullopt;
}

std::optional<MaskPresentationIntent::Context> MaskPresentationIntent::update(
    bool held, const std::optional<ScrubStatus>& status, const std::optional<std::string>& activeOwner,
    const std::optional<std::string>& activeGeneration, double now) {
    if (!held || !std::isfinite(now)) {
        forget();
        return std::nullopt;
    }
    if (!status) return grace(now);
    // A "-" counts as unknown, not as different. After forgetting, the same record may still start
    // a new context further down.
    if (retained_ && (status->generation != retained_->generation ||
                      (status->catalogScope != "-" && status->catalogScope != retained_->catalog) ||
                      (status->owner != "-" && status->owner != retained_->owner))) {
        forget();
    }
    if (status->phase == "error" || status->inputMode == "blocked") {
        forget();
        return std::nullopt;
    }
    if (!status->mayRetainHiddenMaskGuides()) return grace(now);
    if (retained_ && status->owner == retained_->owner && status->generation == retained_->generation &&
        status->catalogScope == retained_->catalog) {
        confirmedAt_ = now;
        return retained_;
    }
    if (status->mayHideMaskGuidesDuringCorrection() && activeOwner && activeGeneration &&
        status->owner == *activeOwner && status->generation == *activeGeneration) {
        retained_ = Context{status->owner, status->generation, status->catalogScope};
        confirmedAt_ = now;
        return retained_;
    }
    forget();
    return std::nullopt;
}

}  // namespace kestrune
