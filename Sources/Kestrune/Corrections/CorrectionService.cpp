/*
 * Runs one hold correction for the application: keeps its settings in the user defaults, passes
 * them to the engine and switches the engine on or off to match. The three kinds are shared
 * instances of one class, told apart by two flags that select the stored keys. Notifications, the
 * first start and the switch lead to refreshAvailability(), which re-reads the outside conditions,
 * and to reconcileRuntime(), which acts on them. Reconciling also rewrites the status line, so a
 * caller with a message of its own sets it afterwards.
 */
#include "Kestrune/Corrections/CorrectionService.hpp"

#include "CorrectionFeature/AccessibilityPromptGate.hpp"
#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

bool isRunning(const char* bundleIdentifier) {
    for (const auto& app : Platform::current().workspace.runningApplications()) {
        // An application that is still listed but has terminated does not count, and one without a
        // bundle identifier cannot match, since an empty optional differs from a filled one.
        if (!app->isTerminated() && app->bundleIdentifier() == std::optional<std::string>(bundleIdentifier)) return true;
    }
    return false;
}

}  // namespace

// --- The stored keys ---

double CorrectionService::normalSensitivity(double value) {
    // This has to come before the clamp: NaN would pass through it, and an infinity would become
    // 80 or 500 instead of the default.
    if (!std::isfinite(value)) return kDefaultSensitivity;
    // 250 / 20 is 12.5, which rounds to 13 and gives 260; 30 rounds to 40 and is then raised to
    // 80.
    return std::clamp(std::round(value / 20) * 20, 80.0, 500.0);
}

// --- The three instances ---

template <CorrectionService::Kind K>
CorrectionService& CorrectionService::instance() {
    // The static slot belongs to the template instantiation, so each kind gets its own instance.
    // Exposure is the kind with neither flag set, and the null engine makes the constructor create
    // one.
    static SharedInstance<CorrectionService> slot;
    return slot.get([] {
        return std::make_shared<CorrectionService>(UserDefaults::standard(), nullptr, K == Kind::whiteBalance,
                                                   K == Kind::crop);
    });
}

CorrectionService& CorrectionService::shared() { return instance<Kind::exposure>(); }
CorrectionService& CorrectionService::whiteBalance() { return instance<Kind::whiteBalance>(); }
CorrectionService& CorrectionService::crop() { return instance<Kind::crop>(); }

CorrectionService::CorrectionService(UserDefaults& defaults, std::shared_ptr<EmbeddedCorrectionControl> engine,
                                     bool whiteBalance, bool crop, std::function<bool()> accessibilityTrusted)
    : isCrop_(crop),
      isWhiteBalance_(whiteBalance),
      engine_(engine ? std::move(engine) : std::make_shared<EmbeddedCorrectionControl>(whiteBalance, crop)),
      defaults_(defaults),
      accessibilityTrusted_(accessibilityTrusted
                                ? std::move(accessibilityTrusted)
                                : [] { return Platform::current().accessibility.isProcessTrusted(); }) {
    if (auto stored = CorrectionPreferencePolicy::storedBoolean(defaults_, names().switchKey)) {
        enabled.set(*stored);
    } else {
        // White balance starts on for a user who went through setup; the others start off.
        enabled.set(kind() == Kind::whiteBalance && defaults_.contains("setupCompleted"));
        // The default is written back so that it is decided once: a later launch finds a stored
        // Boolean, even if "setupCompleted" has appeared in the meantime. A stored false counts as
        // an answer and is not replaced.
        defaults_.set(names().switchKey, PlistValue(enabled.get()));
    }
    activationKey.set(storedKey());
    sensitivity_ = normalSensitivity(storedSensitivity().value_or(kDefaultSensitivity));
}

CorrectionService::~CorrectionService() = default;

CorrectionService::Kind CorrectionService::kind() const {
    // Crop is tested first, so an instance built with both flags set counts as crop.
    if (isCrop_) return Kind::crop;
    return isWhiteBalance_ ? Kind::whiteBalance : Kind::exposure;
}

// Each correction's switch, sensitivity key and hold assignment, by kind.
const CorrectionService::Names& CorrectionService::names() const {
    static const Names exposure{"correctionExposureEnabled", "correctionExposureSensitivity", "exposure"};
    static const Names whiteBalance{"correctionWBEnabled", "correctionWBSensitivity", "wb"};
    static const Names crop{"correctionCropEnabled", "correctionCropSensitivity", "cropHold"};
    switch (kind()) {
    case Kind::whiteBalance: return whiteBalance;
    case Kind::crop: return crop;
    case Kind::exposure: break;
    }
    return exposure;
}

ScrubActivationKey CorrectionService::storedKey() const {
    switch (kind()) {
    case Kind::exposure: return CorrectionPreferencePolicy::activationKey(defaults_);
    case Kind::whiteBalance: return CorrectionPreferencePolicy::whiteBalanceKey(defaults_);
    case Kind::crop: return CorrectionPreferencePolicy::cropKey(defaults_);
    }
    return ScrubActivationKey::standard();
}

// Exposure keeps its code and label as a caption dictionary beside the code; the other two kinds
// keep a plain code and a plain text.
void CorrectionService::storeKey(const ScrubActivationKey& key) {
    switch (kind()) {
    case Kind::exposure: CorrectionPreferencePolicy::saveActivationKey(key, defaults_); return;
    case Kind::whiteBalance:
        defaults_.set("correctionWBKey", PlistValue(static_cast<std::int64_t>(key.keyCode)));
        defaults_.set("correctionWBLabel", PlistValue(key.label()));
        return;
    case Kind::crop:
        defaults_.set("correctionCropKey", PlistValue(static_cast<std::int64_t>(key.keyCode)));
        defaults_.set("correctionCropLabel", PlistValue(key.label()));
        return;
    }
}

std::optional<double> CorrectionService::storedSensitivity() const { return defaults_.number(names().sensitivityKey); }

// --- Settings passed to the engine ---

void CorrectionService::setCrossMode(bool on) {
    // crossMode_ is a plain member, not a PublishedIfChanged one, so the change is announced by
    // hand, and before the assignment, while observers can still read the old value.
    objectWillChange().send();
    crossMode_ = on;
    defaults_.set(kCrossModeKey, PlistValue(on));
    engine_->setCrossMode(on);
}

void CorrectionService::setCropToggleKey(bool on) {
    objectWillChange().send();
    cropToggleKey_ = on;
    defaults_.set(kCropToggleKey, PlistValue(on));
    engine_->setCropToggleKey(on);
}

void CorrectionService::setSensitivity(double value) {
    objectWillChange().send();
    // Two forms are in use from here: for 250, sensitivity_ stays 250 while the defaults and the
    // engine get 260.
    sensitivity_ = value;
    const double normal = normalSensitivity(value);
    defaults_.set(names().sensitivityKey, PlistValue(normal));
    engine_->setSensitivity(normal);
}

// --- Running ---

void CorrectionService::start() {
    if (kind() != Kind::exposure) storeKey(activationKey.get());
    setCropToggleKey(CorrectionPreferencePolicy::storedBoolean(defaults_, kCropToggleKey).value_or(false));
    setCrossMode(CorrectionPreferencePolicy::storedBoolean(defaults_, kCrossModeKey).value_or(false));
    engine_->setCrossMode(crossMode_);
    // What stands above runs on each call; what follows runs once, because a second pass would
    // register every observer again.
    if (started_) return;
    started_ = true;
    // Passes the engine's change announcements on, so an observer of this service hears of them
    // without subscribing to the engine.
    observations_.push_back(engine_->objectWillChange().subscribe([this] { objectWillChange().send(); }));

    Platform& platform = Platform::current();
    // The launch, exit, wake and activation notifications share this response. Launches and exits
    // can change whether the standalone tool runs; waking and activation are occasions to look
    // again at the module and at Accessibility trust.
    auto refresh = [this](const Notification&) { refreshAvailability(); };
    for (const char* name : {kWorkspaceDidLaunchApplication, kWorkspaceDidTerminateApplication}) {
        workspaceObservers_.push_back(
            platform.workspaceNotifications.addObserver(name, nullptr, DeliveryQueue::main, refresh));
    }
    wakeObserver_ = platform.workspaceNotifications.addObserver(kWorkspaceDidWake, nullptr, DeliveryQueue::main, refresh);
    activationObserver_ =
        platform.notifications.addObserver(kApplicationDidBecomeActiveNotification, nullptr, DeliveryQueue::main, refresh);
    // The engine is shut down directly rather than through the switch, so the stored setting stays
    // on for the next launch.
    terminationObserver_ = platform.notifications.addObserver(kApplicationWillTerminateNotification, nullptr,
                                                              DeliveryQueue::main,
                                                              [this](const Notification&) { engine_->shutdown(); });
    refreshAvailability();
}

void CorrectionService::refreshAvailability() {
    // Both conditions are published before reconciling, because reconcileRuntime() takes them from
    // these fields and does not look them up itself.
    moduleAvailable.set(UnifiedCorrectionModule::ready(KestruneModuleInstallation{PluginInstaller::bundled()}));
    standaloneRunning.set(isRunning(kStandaloneBundleIdentifier));
    if (started_) reconcileRuntime(false);
}

// The engine should run when the switch is on, the module is ready and the standalone tool is
// closed; otherwise it is switched off. promptForAccessibility is true only on the way from
// setEnabled(true), so a refresh caused by a notification does not ask for the system prompt.
void CorrectionService::reconcileRuntime(bool promptForAccessibility) {
    const std::string& language = KestruneLocalization::shared().language.get();
    const double units = normalSensitivity(sensitivity_);
    if (enabled.get() && !standaloneRunning.get() && moduleAvailable.get()) {
        // Without trust, a quiet pass stops before it touches the engine, and a later refresh
        // tries again. A pass from the switch goes on, so that the engine's refusal can lead to
        // the prompt below.
        if (!engine_->enabled() && !promptForAccessibility && !accessibilityTrusted_()) {
            message.set(kAccessibilityMessage);
            return;
        }
        message.set("");
        // A running engine is left alone; changes of key and sensitivity reach it through their
        // own setters.
        if (engine_->enabled()) return;
        // The key goes in before the engine is switched on, so it does not start with an earlier
        // one.
        engine_->setActivationKey(activationKey.get());
        engine_->setEnabled(true, language, units);
        if (engine_->enabled()) return;
        // The engine refused (no trust, or no event tap): say so rather than look switched on.
        const bool trusted = accessibilityTrusted_();
        if (promptForAccessibility && !trusted) AccessibilityPromptGate::request("correction-switch");
        if (!trusted) {
            message.set(kAccessibilityMessage);
        } else {
            // The engine's own explanation is preferred when it has one. Crop does not ask for it
            // and so shows kTapMessage here.
            const std::string engineMessage = isCrop_ ? std::string() : engine_->message();
            message.set(engineMessage.empty() ? std::string(kTapMessage) : engineMessage);
        }
        return;
    }
    // Only the engine stops. The user's switch keeps its value, so a later refresh can start the
    // engine again once the standalone tool has closed or the module is ready.
    if (engine_->enabled()) engine_->setEnabled(false, language, units);
    if (enabled.get() && standaloneRunning.get()) {
        message.set(kStandalonePausedMessage);
    } else if (enabled.get()) {
        message.set(kConnectModuleMessage);
    } else {
        message.set("");
    }
}

void CorrectionService::setEnabled(bool on) {
    if (on) {
        // The conditions are read afresh before the checks, and the message that this refresh may
        // have set is then cleared. A refusal below returns before the switch is changed or
        // stored.
        refreshAvailability();
        message.set("");
        if (standaloneRunning.get()) {
            message.set(kCloseStandaloneMessage);
            return;
        }
        if (!moduleAvailable.get()) {
            message.set(kConnectModuleMessage);
            return;
        }
        enabled.set(true);
        defaults_.set(names().switchKey, PlistValue(true));
        // The switch is already stored at this point, so it stays on even if the engine refuses
        // for lack of trust; a refresh after access is granted can then start it.
        reconcileRuntime(true);
        return;
    }
    enabled.set(false);
    defaults_.set(names().switchKey, PlistValue(false));
    refreshAvailability();
    message.set("");
    // For a started service the refresh above has already switched the engine off, since enabled
    // was cleared first. This call covers a service that has not started, for which the refresh
    // does not reconcile.
    reconcileRuntime(false);
}

// --- Keys and settings ---

void CorrectionService::setActivationKey(const ScrubActivationKey& key) {
    // The checks run in order and the first conflict ends the call with its message, before the
    // engine, the published key or the stored key has changed.
    const RecordedShortcut shortcut{key.keyCode, 0, key.label()};
    if (auto owners = KeyboardAssignments::conflict(shortcut, std::string(names().holdAssignment), std::nullopt, defaults_, false)) {
        message.set("Key already assigned: " + *owners);
        return;
    }
    // The brush keys count as taken only while their scrub is stored as on. The hold modes' keys
    // further down are compared whether or not those modes are enabled.
    if (CorrectionPreferencePolicy::storedBoolean(defaults_, "brushSizeScrubEnabled").value_or(false) &&
        key.keyCode == CorrectionPreferencePolicy::brushKey(defaults_, false).keyCode) {
        message.set("This key already controls brush size.");
        return;
    }
    std::vector<std::uint16_t> others;
    // This instance's own key is left out, so choosing the key it already has is no conflict here.
    if (kind() != Kind::exposure) others.push_back(CorrectionPreferencePolicy::activationKey(defaults_).keyCode);
    if (kind() != Kind::whiteBalance) others.push_back(CorrectionPreferencePolicy::whiteBalanceKey(defaults_).keyCode);
    if (kind() != Kind::crop) others.push_back(CorrectionPreferencePolicy::cropKey(defaults_).keyCode);
    if (std::find(others.begin(), others.end(), key.keyCode) != others.end()) {
        message.set("This key is already assigned to another adjustment mode.");
        return;
    }
    if (CorrectionPreferencePolicy::storedBoolean(defaults_, "brushFeatherScrubEnabled").value_or(false) &&
        key.keyCode == CorrectionPreferencePolicy::brushKey(defaults_, true).keyCode) {
        message.set("This key already controls brush feather.");
        return;
    }
    engine_->setActivationKey(key);
    activationKey.set(key);
    storeKey(key);
    message.set("");
}

void CorrectionService::reloadActivationKey() {
    // The stored key is taken as it is, without the conflict checks of setActivationKey(), and is
    // not written back.
    activationKey.set(storedKey());
    engine_->setActivationKey(activationKey.get());
}

void CorrectionService::reloadPreferences() {
    reloadActivationKey();
    // This also stores the normal form: a stored 250 becomes 260 in the defaults.
    setSensitivity(normalSensitivity(storedSensitivity().value_or(kDefaultSensitivity)));
    setCropToggleKey(CorrectionPreferencePolicy::storedBoolean(defaults_, kCropToggleKey).value_or(false));
    setCrossMode(CorrectionPreferencePolicy::storedBoolean(defaults_, kCrossModeKey).value_or(false));
    // The switch comes last, so the engine has its key and settings before it can be started. A
    // stored true goes through the same refusals as a click and may ask for Accessibility.
    setEnabled(CorrectionPreferencePolicy::storedBoolean(defaults_, names().switchKey).value_or(false));
}

void CorrectionService::installModule() {
    const PluginInstaller installer = PluginInstaller::bundled();
    const auto version = ConnectionDiagnostics::capture().lightroomVersion;
    // The Lightroom check is passed as a function, so the installation can ask at the moment it
    // needs the answer instead of relying on an earlier one.
    auto outcome =
        PluginInstallation::run(installer, version, [] { return isRunning(LightroomClassic::kBundleIdentifier); });
    refreshAvailability();
    // The installation's own result is what the user asked for: the reconciliation that follows
    // it would otherwise replace it with the correction's state at once.
    message.set(outcome ? std::string(kModuleInstalledMessage) : outcome.error().description());
}

}  // namespace kestrune
