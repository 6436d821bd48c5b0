#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

#include <cstdint>
#include <optional>

namespace kestrune {

// Which key press owns a running hold: the key-down that started it claims its code, so that
// auto-repeats and duplicate key-downs are recognised (a second claim fails) and the matching
// key-up releases it. Rebinding follows a changed setting and leaves ownership as it is.
class ScrubKeyOwnership {
public:
    const ScrubActivationKey& binding() const { return binding_; }
    std::optional<std::uint16_t> ownedKey() const { return ownedKey_; }

    // True when `key` differs from the binding in code or label, and then replaces it.
    bool rebind(const ScrubActivationKey& key);
    bool owns(std::int64_t keyCode) const { return ownedKey_ && *ownedKey_ == keyCode; }
    // Takes the code when nothing is owned and it is the binding's.
    bool claim(std::int64_t keyCode);
    // Ends ownership when the code is the owned one.
    bool release(std::int64_t keyCode);
    // Ends ownership unconditionally (the key's release was missed).
    void recoverRelease() { ownedKey_.reset(); }

private:
    ScrubActivationKey binding_ = ScrubActivationKey::standard();
    std::optional<std::uint16_t> ownedKey_;
};

}  // namespace kestrune
