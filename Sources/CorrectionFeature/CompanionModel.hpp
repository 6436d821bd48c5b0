#pragma once

#include "CorrectionCore/MaskPresentationIntent.hpp"
#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "CorrectionCore/QuorLanguage.hpp"
#include "CorrectionCore/ScrubClickDrain.hpp"
#include "CorrectionCore/ScrubGesture.hpp"
#include "CorrectionCore/ScrubHoldIntent.hpp"
#include "CorrectionCore/ScrubKeyOwnership.hpp"
#include "CorrectionCore/ScrubPointerIntent.hpp"
#include "CorrectionCore/WhiteBalanceMotion.hpp"
#include "CorrectionFeature/ExposureHoldBanner.hpp"
#include "CorrectionFeature/HoldBannerView.hpp"
#include "CorrectionFeature/ModeFolderFiles.hpp"
#include "CorrectionFeature/QuorInputFocus.hpp"
#include "CorrectionFeature/QuorNativeReadiness.hpp"
#include "CorrectionFeature/RelayedKeys.hpp"
#include "Platform/EventTaps.hpp"
#include "Platform/Logger.hpp"
#include "Platform/PacedTimer.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/Workspace.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The engine of the exposure and the white-balance hold corrections (one instance each). While
// its correction is switched on it owns a session event tap at the head of the stream (the
// activation key, and during a hold the pointer, keys and clicks), polls its mode folder 30 times
// a second (status records, client heartbeat, focus and readiness samples), runs the gesture with
// the plug-in's correction module ("begin", "move"/"pause", "end"/"stop" with the whole total),
// shows the value banner, pins the pointer through the cursor hold and has the Tool Overlay hidden
// while it changes the photo. It publishes `enabled`, `lockedMode`, `message` and `exposure`.
//
// States: off → ready (switched on) → held, waiting (key taken, or locked from the application)
// → arming ("begin") → active (the module runs the session) ⇄ paused (input not ready ≤ 1 s);
// a segment ends on a lost record, blocked input, a lost session, readiness gone > 1 s or a
// navigation key (the hold waits for the next photo); the hold ends on release (unless locked),
// Escape, a click, another key, another correction, Lightroom leaving the front, sleep or shutdown.
//
// Main thread only.
class CompanionModel : public ObservableObject, public std::enable_shared_from_this<CompanionModel> {
public:
    static constexpr const char* kWillBegin = "KestruneCorrectionWillBegin";
    static constexpr const char* kLanguageKey = "quorLanguage";
    static constexpr double kPollInterval = 1.0 / 30.0;
    static constexpr double kIdleSpacing = 0.1;
    static constexpr double kClientHeartbeat = 0.1;
    static constexpr double kLostKeyUp = 0.15;
    static constexpr double kFocusFreshness = 0.35;
    static constexpr double kReadinessFreshness = 0.2;
    static constexpr double kReadinessLossTolerated = 1.0;
    static constexpr double kHostGrace = 2.0;
    // Key down and up, flags changed, mouse moved, the three buttons down, up and dragged, scroll.
    static constexpr std::uint64_t kTapMask = (1ull << 10) | (1ull << 11) | (1ull << 12) | (1ull << 5) | (1ull << 1) |
                                              (1ull << 3) | (1ull << 25) | (1ull << 2) | (1ull << 4) | (1ull << 26) |
                                              (1ull << 6) | (1ull << 7) | (1ull << 27) | (1ull << 22);
    // Rotate, magnify, swipe, smart magnify.
    static constexpr std::uint64_t kTrackpadMask = (1ull << 18) | (1ull << 30) | (1ull << 31) | (1ull << 32);

    static std::shared_ptr<CompanionModel> make(bool whiteBalance);
    explicit CompanionModel(bool whiteBalance);
    ~CompanionModel() override;

    PublishedIfChanged<bool> enabled{*this, false};
    PublishedIfChanged<bool> lockedMode{*this, false};
    PublishedIfChanged<std::string> message{*this, ""};
    PublishedIfChanged<std::optional<double>> exposure{*this, std::nullopt};

    double unitsPerEV() const { return unitsPerEV_; }
    void setUnitsPerEV(double units);
    const std::string& languageCode() const { return languageCode_; }
    // Stores the code under "quorLanguage" and syncs the presentation.
    void setLanguageCode(const std::string& code);
    bool crossMode() const { return crossMode_; }
    void setCrossMode(bool on) { crossMode_ = on; }
    bool whiteBalance() const { return whiteBalance_; }

    void setEnabled(bool on);
    void setActivationKey(const ScrubActivationKey& key);
    void toggleLockedMode();
    void shutdown();

    // The tap's callback.
    TapVerdict handle(std::uint32_t type, SessionEvent& event);

    // What tests and the facade read.
    const std::filesystem::path& root() const { return root_; }
    const ScrubGesture& gesture() const { return gesture_; }
    const ScrubHoldIntent& hold() const { return hold_; }
    const ScrubKeyOwnership& keys() const { return keys_; }
    const std::optional<ScrubStatus>& currentStatus() const { return currentStatus_; }
    bool hasTap() const { return tap_ != nullptr; }
    const EventTapPortPtr& tap() const { return tap_; }
    bool ownsCursorHold() const { return ownsCursorHold_; }
    double tintTotal() const { return tintTotal_; }
    const WhiteBalanceMotion& wbMotion() const { return wbMotion_; }
    const std::shared_ptr<ExposureHoldBanner>& banner() const { return banner_; }
    const Uuid& maskPresentationClient() const { return maskPresentationClient_; }

private:
    void create();
    void poll();
    // Not held, no gesture and no key owned: polls are spaced by kIdleSpacing.
    bool idle() const;
    // Runs the poll timer at kIdleSpacing while idle and at kPollInterval otherwise: an idle
    // companion wakes the process only for the polls it runs.
    void pacePolls();
    void beginIfReady();
    void send(bool ending, bool cancelled);
    void finishSegment(bool cancelled);
    void cancelMode(const std::string& reason);
    // Whether Lightroom, asked back to the front, had its kHostGrace (a wall clock set back ends it).
    bool hostGraceOver() const;
    void dropMode();
    void waitForNavigation(bool requireNewOwner);
    void writeClient(bool on);
    void writeAxisLease();
    bool write(const std::string& name, const std::string& text);
    void syncPresentation();
    void setAnchor();
    void releasePointer();
    void removeTap();
    void announceBegin();
    void setMessage(const std::string& key);
    void forgetOwnedKey();

    // Conditions of the poll and the tap.
    bool keyPhysicallyDown() const;
    bool shortcutReleased() const;
    bool navigationReleased() const;
    bool focusIs(QuorInputFocus::State state) const;
    bool nativeReady() const;
    bool inputReady() const;
    bool lightroomFrontmost() const;
    RunningApplicationPtr frontmost() const;
    QuorLanguage language() const;

    // The tap's steps.
    TapVerdict handleActivationKeyDown(const SessionEvent& event);
    TapVerdict handleMotion(SessionEvent& event);
    TapVerdict relayed(const SessionEvent& event);

    const bool whiteBalance_;
    double unitsPerEV_ = 200.0;
    std::string languageCode_ = "en";
    std::filesystem::path root_;
    ModeFolderFiles files_;
    ScrubGesture gesture_;
    ScrubHoldIntent hold_;
    std::shared_ptr<ExposureHoldBanner> banner_;
    std::unique_ptr<HoldBannerView> bannerView_;
    Uuid maskPresentationClient_ = Uuid::random();
    MaskPresentationIntent maskPresentationIntent_;
    std::shared_ptr<QuorNativeReadiness> readiness_;
    std::shared_ptr<QuorInputFocus> inputFocus_;
    std::optional<QuorInputFocus::Sample> focusSample_;
    std::optional<QuorNativeReadiness::Sample> nativeSample_;
    std::optional<ScrubStatus> currentStatus_;
    std::optional<ScrubStatus> lastContext_;
    std::string lastScopeKind_ = "global";
    double nativeNotBefore_ = 0;
    ScrubKeyOwnership keys_;
    ScrubClickDrain clickDrain_;
    ObserverHandle gestureMonitor_;
    std::optional<double> hardwareLostAt_;
    std::optional<double> readinessLostAt_;
    std::optional<double> waitingForHostSince_;  // wall clock, while Lightroom is asked back to the front
    ScrubPointerIntent pointer_;
    bool ownsCursorHold_ = false;
    EventTapPortPtr tap_;
    PacedTimer timer_;
    double lastClientWrite_ = 0;
    double lastIdlePoll_ = 0;
    std::vector<ObserverHandle> observers_;
    Logger log_{"com.kestrune.quorvale", "Gesture"};
    bool crossMode_ = false;
    WhiteBalanceMotion wbMotion_;
    double tintTotal_ = 0;
    // The white-balance readout of the last record's message, and that message.
    std::optional<std::string> readoutMessage_;
    std::optional<WhiteBalanceReadout> readout_;
    RelayedKeys relayedKeys_;
    // The text of the last message set, and what it was made from.
    std::optional<std::string> messageText_;
    std::string messageKey_;
    std::string messageLanguage_;
    ScrubActivationKey messageBinding_;
    // The buffer in which the client and axis texts are composed.
    std::string fileText_;
};

}  // namespace kestrune
