/*
 * Keeps the user's overlay mode while the overlay is hidden. prepare stores it, restoration offers
 * it back and confirmRestored clears it; until that confirmation the lease stays held, so a failed
 * selection can be repeated.
 */
#include "CorrectionCore/MaskPresentationLease.hpp"

namespace kestrune {

using Pins = MaskPresentationSnapshot::Pins;

MaskPresentationSnapshot MaskPresentationLease::prepare(const MaskPresentationSnapshot& current) {
    if (!isEmpty() || current.isEmpty() || current.pins == Pins::never) return {};
    original_ = current;
    return MaskPresentationSnapshot{Pins::never};
}

MaskPresentationSnapshot MaskPresentationLease::restoration(const MaskPresentationSnapshot& current) {
    if (isEmpty() || current.isEmpty()) return {};
    // With "selected" held, reading "never" or "selected" returns "selected", while "always" ends
    // the lease.
    if (current.pins == Pins::never || current == original_) return original_;
    original_ = {};
    return {};
}

void MaskPresentationLease::confirmRestored(const MaskPresentationSnapshot& readBack, bool actionSucceeded) {
    if (!readBack.isEmpty() && actionSucceeded && !isEmpty() && readBack == original_) original_ = {};
}

}  // namespace kestrune
