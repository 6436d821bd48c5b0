#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/SharedInstances.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class EmbeddedCorrectionControl;
class UserDefaults;

// The application's side of one hold correction — exposure, white balance or crop: its settings
// in the user defaults, its activation key (checked against Lightroom shortcuts, the brush scrubs
// and the other hold modes), whether it can run (the plug-in's correction module ready, the
// standalone tool not running, Accessibility granted), the engine switched on and off to match,
// the correction module's installation, and one status line. Main thread only.
class CorrectionService : public ObservableObject {
public:
    enum class Kind { exposure, whiteBalance, crop };

    static constexpr const char* kStandaloneBundleIdentifier = "com.kestrune.quorvale";
    static constexpr const char* kCrossModeKey = "correctionWBCross";
    static constexpr const char* kCropToggleKey = "correctionCropToggleKey";
    static constexpr double kDefaultSensitivity = 200;

    static constexpr const char* kAccessibilityMessage = "Correction requires Accessibility access for Kestrune.";
    static constexpr const char* kStandalonePausedMessage = "Standalone Quor is open. Kestrune correction is paused.";
    static constexpr const char* kConnectModuleMessage = "Connect the correction module to Lightroom.";
    static constexpr const char* kCloseStandaloneMessage = "Close standalone Quorvale before enabling correction in Kestrune.";
    static constexpr const char* kModuleInstalledMessage = "Module installed. Open Lightroom and enable it in Plug-in Manager.";
    static constexpr const char* kTapMessage = "macOS stopped control \u2014 enable the experiment again";

    // `engine` null makes a new one for the mode; `accessibilityTrusted` null asks the platform
    // (never prompting). Reads the switch (writing a missing one back), the key and the
    // sensitivity; nothing reaches the engine.
    CorrectionService(UserDefaults& defaults, std::shared_ptr<EmbeddedCorrectionControl> engine, bool whiteBalance,
                      bool crop, std::function<bool()> accessibilityTrusted = nullptr);
    ~CorrectionService() override;

    static CorrectionService& shared();
    static CorrectionService& whiteBalance();
    static CorrectionService& crop();

    // A sensitivity as used and stored: ÷ 20, rounded half away from zero, × 20, within 80...500;
    // 200 for a value that is not finite.
    static double normalSensitivity(double value);

    Kind kind() const;
    bool isWhiteBalance() const { return isWhiteBalance_; }
    bool isCrop() const { return isCrop_; }
    EmbeddedCorrectionControl& engine() { return *engine_; }

    // Writes the white-balance or crop key back, reloads the two shared switches, and the first
    // time installs the observers and checks availability.
    void start();
    bool isStarted() const { return started_; }
    // Re-reads whether the module is ready and the standalone tool runs; reconciles once started.
    void refreshAvailability();
    void setEnabled(bool on);
    // Accepts the key (stored and given to the engine) or explains in `message` why not.
    void setActivationKey(const ScrubActivationKey& key);
    void reloadActivationKey();
    // Re-reads every stored setting and applies it, the switch included.
    void reloadPreferences();
    // Installs the plug-in with its correction module and retires a legacy module.
    void installModule();

    // Each stores the value and passes it to the engine, also when it is unchanged.
    void setCrossMode(bool on);
    void setCropToggleKey(bool on);
    // Stores the normal form and passes it on; the published value keeps what was given.
    void setSensitivity(double value);
    bool crossMode() const { return crossMode_; }
    bool cropToggleKey() const { return cropToggleKey_; }
    double sensitivity() const { return sensitivity_; }

    PublishedIfChanged<bool> enabled{*this, false};
    PublishedIfChanged<std::string> message{*this, std::string()};
    PublishedIfChanged<bool> moduleAvailable{*this, false};
    PublishedIfChanged<bool> standaloneRunning{*this, false};
    PublishedIfChanged<ScrubActivationKey> activationKey{*this, ScrubActivationKey::standard()};

private:
    template <Kind K>
    static CorrectionService& instance();
    struct Names {
        const char* switchKey;
        const char* sensitivityKey;
        const char* holdAssignment;  // the id of its hold key among the keyboard assignments
    };
    const Names& names() const;
    ScrubActivationKey storedKey() const;
    void storeKey(const ScrubActivationKey& key);
    void reconcileRuntime(bool promptForAccessibility);
    std::optional<double> storedSensitivity() const;

    bool isCrop_;
    bool isWhiteBalance_;
    bool crossMode_ = false;
    bool cropToggleKey_ = false;
    double sensitivity_ = kDefaultSensitivity;
    std::shared_ptr<EmbeddedCorrectionControl> engine_;
    UserDefaults& defaults_;
    std::function<bool()> accessibilityTrusted_;
    std::vector<ObserverHandle> observations_;
    std::vector<ObserverHandle> workspaceObservers_;
    ObserverHandle terminationObserver_, wakeObserver_, activationObserver_;
    bool started_ = false;
};

}  // namespace kestrune
