#pragma once

#include "CorrectionCore/MaskPresentationSnapshot.hpp"

namespace kestrune {

// The Tool Overlay mode the user had before the engine hid the overlay, kept while it stays
// hidden, and the decisions what to select to hide it and what to select to put the user's mode
// back. Empty while the engine holds nothing.
class MaskPresentationLease {
public:
    MaskPresentationLease() = default;
    explicit MaskPresentationLease(MaskPresentationSnapshot original) : original_(original) {}

    const MaskPresentationSnapshot& original() const { return original_; }
    bool isEmpty() const { return original_.isEmpty(); }

    // The mode to select to hide the overlay ("never"), or empty when nothing is to be selected
    // (already holding, mode unknown, or the user's own mode is "never").
    MaskPresentationSnapshot prepare(const MaskPresentationSnapshot& current);
    // The mode to select to restore the user's mode, or empty. A mode the user chose meanwhile
    // (neither "never" nor the held one) ends the lease and stands.
    MaskPresentationSnapshot restoration(const MaskPresentationSnapshot& current);
    // Ends the lease once the restored mode was read back after a successful selection.
    void confirmRestored(const MaskPresentationSnapshot& readBack, bool actionSucceeded);

private:
    MaskPresentationSnapshot original_;
};

}  // namespace kestrune
