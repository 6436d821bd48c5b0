#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

class UserDefaults;

// The exposure, white-balance and crop hold corrections, as the shell starts them and the
// keyboard model reads their hold keys.
// Stand-in until they are built: each records its start; the key readers read the stored key
// or their default (keeping the keys apart is not here).
class CorrectionService {
public:
    enum class Kind { exposure, whiteBalance, crop };
    explicit CorrectionService(Kind kind) : kind_(kind) {}

    static CorrectionService& shared() { return instance<Kind::exposure>(); }
    static CorrectionService& whiteBalance() { return instance<Kind::whiteBalance>(); }
    static CorrectionService& crop() { return instance<Kind::crop>(); }

    // "correctionWBKey" and "correctionWBLabel"; E (14) by default.
    static ScrubActivationKey wbKey(const UserDefaults& defaults);
    // "correctionCropKey" and "correctionCropLabel"; X (7) by default.
    static ScrubActivationKey cropKey(const UserDefaults& defaults);

    Kind kind() const { return kind_; }
    // This correction's hold key as stored in the standard user defaults (its default when none is).
    ScrubActivationKey activationKey() const;
    // Re-reads the hold key after the stored settings were restored; the stand-in counts the calls.
    void reloadActivationKey() { ++activationKeyReloads_; }
    int activationKeyReloads() const { return activationKeyReloads_; }
    void start() { started_ = true; }
    bool isStarted() const { return started_; }

private:
    template <Kind K>
    static CorrectionService& instance() {
        static SharedInstance<CorrectionService> slot;
        return slot.get([] { return std::make_shared<CorrectionService>(K); });
    }
    Kind kind_;
    bool started_ = false;
    int activationKeyReloads_ = 0;
};

}  // namespace kestrune
