#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Platform/SharedInstances.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class UserDefaults;

// The exposure, white-balance and crop hold corrections, as the shell starts them and the
// keyboard model reads their hold keys.
// Stand-in until they are built: each records its start; the key readers read the stored key
// or their default; the switch and the key setter store what they are given and keep a hold key
// apart from the other assignments (no correction engine, module or Accessibility here).
class CorrectionService : public ObservableObject {
public:
    enum class Kind { exposure, whiteBalance, crop };
    explicit CorrectionService(Kind kind);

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

    // The correction is switched on ("correctionExposureEnabled", "correctionWBEnabled" or
    // "correctionCropEnabled"; absent is off).
    PublishedIfChanged<bool> enabled{*this, false};
    // Why the last switch or key change was refused; empty after a change went through.
    PublishedIfChanged<std::string> message{*this, std::string()};
    // The hold id in the keyboard assignments: "exposure", "wb" or "cropHold".
    std::string holdID() const;
    // Switching on is refused with `switchOnRefusal` when set (the standalone product running or the
    // module missing); otherwise the state is stored and `message` cleared.
    void setEnabled(bool on);
    std::optional<std::string> switchOnRefusal;
    // Refuses a key another assignment, the switched-on brush scrubs or another correction holds,
    // with the reason in `message`; otherwise stores it and clears `message`.
    void setActivationKey(const ScrubActivationKey& key);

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
