#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

#include <cstdint>
#include <optional>

namespace kestrune {

// Which key press owns a running hold, so that its repeats and its release are recognised.
// Stand-in until the hold rules are built: the binding, the owned code and their operations.
struct ScrubKeyOwnership {
    ScrubActivationKey binding = ScrubActivationKey::standard();
    std::optional<std::uint16_t> ownedKey;

    // True (and the binding replaced) when `key` differs in code or recorded label.
    bool rebind(const ScrubActivationKey& key) {
        if (key == binding) return false;
        binding = key;
        return true;
    }
    bool owns(std::int64_t keyCode) const { return ownedKey && *ownedKey == keyCode; }
    bool claim(std::int64_t keyCode) {
        if (ownedKey || keyCode != binding.keyCode) return false;
        ownedKey = static_cast<std::uint16_t>(keyCode);
        return true;
    }
    bool release(std::int64_t keyCode) {
        if (!owns(keyCode)) return false;
        ownedKey.reset();
        return true;
    }
    void recoverRelease() { ownedKey.reset(); }
};

}  // namespace kestrune
