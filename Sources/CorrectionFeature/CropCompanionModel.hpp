#pragma once

#include "CorrectionCore/CropMotion.hpp"
#include "CorrectionCore/CropPendingActivation.hpp"
#include "CorrectionCore/CropReadinessGrace.hpp"
#include "CorrectionCore/CropToolLease.hpp"
#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/ScrubClickDrain.hpp"
#include "CorrectionCore/ScrubHoldIntent.hpp"
#include "CorrectionCore/ScrubKeyOwnership.hpp"
#include "CorrectionCore/ScrubPointerIntent.hpp"
#include "CorrectionFeature/CropHoldBanner.hpp"
#include "CorrectionFeature/HoldBannerView.hpp"
#include "CorrectionFeature/ModeFolderFiles.hpp"
#include "CorrectionFeature/QuorInputFocus.hpp"
#include "CorrectionFeature/QuorNativeReadiness.hpp"
#include "CorrectionFeature/RelayedKeys.hpp"
#include "Platform/EventTaps.hpp"
#include "Platform/Logger.hpp"
#include "Platform/PacedTimer.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Workspace.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The crop and straighten correction. While switched on it owns a session tap and a 60 Hz poll
// (at most 10 Hz while idle). Holding the crop key over a photo in Develop (or, with the toggle
// key, pressing it once) and moving the mouse up or down pins the pointer and turns the vertical
// motion into a straighten angle, streamed as "crop1" requests ("begin" until acknowledged within
// 0.45 s, "move", "pause" for at most 0.35 s while readiness is lost, "end"); a click switches to
// free crop, in which the user drags Lightroom's own crop frame. Each activation claims the crop
// tool through "intent" ("crop2": active, free, off) and gives it back with "close"
// ("crop-close1") followed by an "off" intent. Files it writes carry shortest-decimal times.
//
// The mode ends on the key's release (hold mode), a second press (toggle mode), Escape, another
// key, a right or other click, scrolling, Lightroom leaving the front, the plug-in blocking input
// or reporting another run, catalog or an error, another correction beginning, sleep, a trackpad
// gesture and switching off. Main thread only.
class CropCompanionModel : public ObservableObject, public std::enable_shared_from_this<CropCompanionModel> {
public:
    static constexpr double kPollInterval = 1.0 / 60.0;
    static constexpr double kIdleSpacing = 0.1;
    static constexpr double kFileRefresh = 0.1;
    static constexpr double kLostKeyUp = 0.15;
    static constexpr double kFocusFreshness = 0.35;
    static constexpr double kReadinessFreshness = 0.2;
    static constexpr double kHostGrace = 2.0;
    // Key down and up, flags changed, mouse moved, left, right and other down and up, left and right
    // dragged, scroll wheel (not other mouse dragged).
    static constexpr std::uint64_t kTapMask = (1ull << 10) | (1ull << 11) | (1ull << 12) | (1ull << 5) | (1ull << 1) |
                                              (1ull << 2) | (1ull << 6) | (1ull << 3) | (1ull << 4) | (1ull << 7) |
                                              (1ull << 25) | (1ull << 26) | (1ull << 22);

    static std::shared_ptr<CropCompanionModel> make();
    CropCompanionModel();
    ~CropCompanionModel() override;

    PublishedIfChanged<bool> enabled{*this, false};
    PublishedIfChanged<bool> lockedMode{*this, false};
    PublishedIfChanged<std::string> message{*this, ""};

    std::string language = "en";
    double unitsPerDegree = 12.5;
    bool toggleKey() const { return toggleKey_; }
    // A changed value cancels the mode.
    void setToggleKey(bool toggle);

    void setEnabled(bool on);
    void setActivationKey(const ScrubActivationKey& key);
    void toggleLockedMode();
    void shutdown();

    // The tap's callback.
    TapVerdict handle(std::uint32_t type, SessionEvent& event);

    const std::filesystem::path& root() const { return root_; }
    const ScrubHoldIntent& hold() const { return hold_; }
    const ScrubKeyOwnership& keys() const { return keys_; }
    bool holding() const { return hold_.held(); }
    bool free() const { return free_; }
    const std::string& session() const { return session_; }
    double angleTotal() const { return totals_[0]; }
    const std::optional<CropToolLease>& toolLease() const { return toolLease_; }
    bool hasPendingActivation() const { return pendingActivation_.has_value(); }
    bool hasTap() const { return tap_ != nullptr; }
    std::int64_t movesApplied() const { return movesApplied_; }
    std::int64_t movesDropped() const { return movesDropped_; }
    const std::shared_ptr<CropHoldBanner>& banner() const { return banner_; }
    bool ownsCursorHold() const { return ownsCursorHold_; }

private:
    void create();
    void poll();
    // Runs the poll timer at kIdleSpacing while idle and at kPollInterval otherwise.
    void pacePolls();
    void pollHolding(double now, double uptime);
    void admit(const ScrubStatus& record, bool toggle);
    void finishSession();
    void cancel();
    void send(const std::string& phase);
    void writeClient(bool force);
    void writeIntent(bool force);
    void closeTool();
    bool write(const std::string& name, const std::string& text);
    void updatePresentation();
    void anchor();
    void releasePointer();
    void removeTap();
    void trace(const std::string& text);
    void requestFocus();

    bool foreground() const;
    // Whether Lightroom, asked back to the front, had its kHostGrace (a wall clock set back ends it).
    bool hostGraceOver() const;
    // Shows the notice in the banner for `seconds` from `now` (wall clock).
    void showNotice(double now, double seconds);
    RunningApplicationPtr frontmost() const;
    bool focusIs(QuorInputFocus::State state) const;
    bool nativeReady() const;
    bool idle() const;
    bool keyDown(std::uint16_t key) const;
    std::string focusText() const;
    std::string readinessText() const;

    TapVerdict handleKeyDown(SessionEvent& event);
    TapVerdict handleOther(std::uint32_t type, SessionEvent& event, bool anotherKey);
    TapVerdict handleMotion(SessionEvent& event);
    TapVerdict relayed(const SessionEvent& event);

    bool toggleKey_ = false;
    std::filesystem::path root_;
    ModeFolderFiles files_;
    std::shared_ptr<CropHoldBanner> banner_;
    std::unique_ptr<HoldBannerView> bannerView_;
    std::shared_ptr<QuorInputFocus> focus_;
    std::shared_ptr<QuorNativeReadiness> readiness_;
    std::optional<QuorNativeReadiness::Sample> nativeSample_;
    double nativeNotBefore_ = 0;
    std::optional<QuorInputFocus::Sample> focusSample_;
    double focusNotBefore_ = 0;
    std::optional<ScrubStatus> status_;
    std::optional<ScrubStatus> lastSourceStatus_;
    std::optional<CropPendingActivation> pendingActivation_;
    ScrubHoldIntent hold_;
    ScrubKeyOwnership keys_;
    CropMotion motion_;
    CropReadinessGrace readinessGrace_;
    ScrubPointerIntent pointer_;
    bool ownsCursorHold_ = false;
    ScrubClickDrain clickDrain_;
    bool free_ = false;
    std::string session_;
    std::string owner_;
    std::string generation_;
    std::array<double, 4> totals_{0, 0, 0, 0};
    std::int64_t sequence_ = 0;
    double armingAt_ = 0;
    PacedTimer timer_;
    EventTapPortPtr tap_;
    std::vector<ObserverHandle> observers_;
    std::optional<double> lostKeyAt_;
    std::optional<std::string> lastOwner_;
    std::optional<CropToolLease> toolLease_;
    std::string lastIntentKey_;
    double lastIntentAt_ = 0;
    double lastClientAt_ = 0;
    double lastSendAt_ = 0;
    double lastIdlePoll_ = 0;
    std::vector<double> lastSentTotals_;
    std::optional<double> waitingForHostSince_;  // wall clock, while Lightroom is asked back to the front
    double noticeAt_ = 0;   // wall clock
    double noticeFor_ = 0;  // seconds
    std::string noticeMessage_;
    ObserverHandle nativeGestureMonitor_;
    Logger log_{"com.kestrune.quorvale", "CropTrace"};
    std::string lastTrace_;
    std::int64_t movesApplied_ = 0;
    std::int64_t movesDropped_ = 0;
    RelayedKeys relayedKeys_;
};

}  // namespace kestrune
