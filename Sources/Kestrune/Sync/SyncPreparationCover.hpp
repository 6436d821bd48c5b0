#pragma once

#include "Kestrune/Sync/SyncPreparationCoverLayout.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/Uuid.hpp"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune {

// A cover over Lightroom's main window while the application works Lightroom's Synchronize
// Settings dialog: a borderless, non-activating panel above Lightroom's windows with a dimmed
// picture of the window (a plain dark background without one) and a card with a spinner, the text
// "Preparing synchronization…" and a Cancel button. While it can be cancelled it cancels itself
// (hides, then runs the caller's action once) on Cancel, after 18 s, or when any application other
// than Lightroom becomes active. Main thread only; every wait is on the main run loop.
class SyncPreparationCover {
public:
    static constexpr double kFrontWait = 1.0;
    static constexpr double kFrontPoll = 0.02;
    static constexpr double kSettle = 0.04;
    static constexpr double kWatchdog = 18.0;
    // The Accessibility time-out of the main-thread reads: a hung Lightroom cannot stall the loop.
    static constexpr float kReadTimeout = 0.25f;
    static constexpr int kWindowLevel = 102;
    static constexpr unsigned kCollectionBehavior = 0x101;
    static constexpr const char* kTitle = "Kestrune — Preparing Sync";

    // Lightroom's main window as Accessibility reports it (top-left coordinates).
    struct MainWindow {
        Point origin;
        Size size;
    };

    SyncPreparationCover();
    ~SyncPreparationCover();
    SyncPreparationCover(const SyncPreparationCover&) = delete;
    SyncPreparationCover& operator=(const SyncPreparationCover&) = delete;

    // Puts the cover over the main window of Lightroom's process `pid` once Lightroom is in front
    // (waiting up to 1.0 s), and answers through `completion` — true when the panel is visible
    // 40 ms after it went up. A false answer before the panel went up leaves nothing on screen
    // and never runs `cancel`.
    void show(int pid, std::function<void()> cancel, std::function<void(bool)> completion);
    // Removes the cover (its action is dropped, not run) and makes a running `show` give up.
    void hide();
    // The sync itself begins: no more cancelling; the cover stays until `hide`.
    void finishPreparation();
    // The Cancel button's action.
    void cancelClicked();
    // Brings the shown panel in front of Lightroom's windows again, activating nothing.
    void orderFront();

    QWidget* panel() const { return panel_.get(); }
    QPushButton* cancelButton() const { return cancelButton_; }
    bool isCancellable() const { return static_cast<bool>(cancel_); }
    bool hasWatchdog() const { return watchdog_ != nullptr; }
    bool isWatchingActivations() const { return activationObserver_ != nullptr; }

    // Step 5: Lightroom's main window, read with a 0.25 s messaging time-out; none when a read
    // fails, the window is not larger than 100 × 100 points or larger than the screens together
    // (none without screens).
    static std::optional<MainWindow> readMainWindow(int pid);
    // The captured picture at the window's size in device pixels, in Qt's native layout; a null
    // image for a picture that is empty or shorter than its size says. Safe off the main thread.
    static QImage preparePicture(const CapturedImage& picture, Size points, double devicePixelRatio);
    // Steps 8 to 10: the panel over the window, with the prepared picture when there is one.
    static std::unique_ptr<QWidget> makePanel(const MainWindow& window, const std::optional<QImage>& picture,
                                              QPushButton** cancelButton);
    // Of the shareable windows, the one of `pid` at layer 0 whose size is closest to `size`.
    static std::optional<ShareableWindow> closestWindow(const std::vector<ShareableWindow>& windows, int pid, Size size);

private:
    struct Attempt;
    void waitForFront(const std::shared_ptr<Attempt>& attempt);
    void takePicture(const std::shared_ptr<Attempt>& attempt);
    void putUp(const std::shared_ptr<Attempt>& attempt);
    bool isCurrent(const Attempt& attempt) const;
    static bool lightroomInFront(int pid);
    void cancelStep();
    // Ends the watchdog and the activation watch and drops the action.
    void stopCancelling();

    std::unique_ptr<QWidget> panel_;
    std::unique_ptr<QWidget> retired_;  // the last panel hidden, kept until the next one goes
    Uuid generation_ = Uuid::random();
    TimerHandle watchdog_;
    ObserverHandle activationObserver_;
    std::function<void()> cancel_;
    QPointer<QPushButton> cancelButton_;
    int windowNumber_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
