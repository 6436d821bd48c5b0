/*
 * Remembers who and what a crop key press was aimed at, then compares each later status with that
 * memory. The press is captured by make, and decision is asked again with new data until it
 * answers begin or cancel. It changes nothing itself, so the caller must stop asking after either
 * answer.
 */
#include "CorrectionCore/CropPendingActivation.hpp"

#include <cmath>

namespace kestrune {

std::optional<CropPendingActivation> CropPendingActivation::make(const ScrubStatus& context, std::int32_t pid,
                                                                  double now, bool toggle) {
    // A dash stands for no photo or no catalog, and a later status could not be matched against
    // it.
    if (context.inputMode != "eligible" || context.owner == "-" || context.catalogScope == "-") return std::nullopt;
    if (!std::isfinite(now) || !ScrubStatus::isFresh(context.timestamp, now)) return std::nullopt;
    CropPendingActivation activation;
    activation.toggle_ = toggle;
    activation.generation_ = context.generation;
    activation.catalog_ = context.catalogScope;
    activation.owner_ = context.owner;
    activation.pid_ = pid;
    activation.pressedAt_ = now;
    return activation;
}

CropPendingActivation::Decision CropPendingActivation::decision(const std::optional<ScrubStatus>& status,
                                                                std::optional<std::int32_t> pid, Focus focus,
                                                                double now) const {
    // These tests come before any wait, so a missing status cannot prolong the press: pressed at
    // 10.0, it is cancelled at 10.5. Releasing the key cancels only in hold mode.
    if (!std::isfinite(now) || now < pressedAt_ || now - pressedAt_ > kLifetime || !pid || *pid != pid_ ||
        focus == Focus::blocked || (released_ && !toggle_)) {
        return Decision::cancel;
    }
    if (!status) return Decision::wait;
    // Another run, catalog or photo cancels, while a dash as owner only means no photo is named at
    // the moment and is waited out below.
    if (status->generation != generation_ || status->catalogScope != catalog_ || status->inputMode == "blocked" ||
        (status->owner != owner_ && status->owner != "-")) {
        return Decision::cancel;
    }
    if (status->inputMode != "eligible") return Decision::wait;
    // Unknown focus waits as well; beginning needs both the original photo and focus known to be
    // allowed.
    return status->owner == owner_ && focus == Focus::allowed ? Decision::begin : Decision::wait;
}

const char* CropPendingActivation::toString(Decision decision) {
    switch (decision) {
        case Decision::cancel:
            return "cancel";
        case Decision::begin:
            return "begin";
        case Decision::wait:
            break;
    }
    return "wait";
}

const char* CropPendingActivation::toString(Focus focus) {
    switch (focus) {
        case Focus::blocked:
            return "blocked";
        case Focus::allowed:
            return "allowed";
        case Focus::unknown:
            break;
    }
    return "unknown";
}

}  // namespace kestrune
