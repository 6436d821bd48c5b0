/*
 * Lets one key-down at a time own the hold, checked against the current binding when claimed.
 */
#include "CorrectionCore/ScrubKeyOwnership.hpp"

namespace kestrune {

bool ScrubKeyOwnership::rebind(const ScrubActivationKey& key) {
    if (key == binding_) return false;
    binding_ = key;
    return true;
}

bool ScrubKeyOwnership::claim(std::int64_t keyCode) {
    if (ownedKey_ || keyCode != binding_.keyCode) return false;
    ownedKey_ = binding_.keyCode;
    return true;
}

bool ScrubKeyOwnership::release(std::int64_t keyCode) {
    // Compares with the owned code, so a rebind during the hold does not block the release.
    if (!owns(keyCode)) return false;
    ownedKey_.reset();
    return true;
}

}  // namespace kestrune
