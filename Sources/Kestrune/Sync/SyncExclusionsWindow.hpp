#pragma once

#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class SyncExclusionsEditor;
class SyncExclusionsWindow;

// The floating panel "Kestrune Sync Exclusions": titled, closable and resizable, never
// miniaturised, not released when closed. It may become the key window although it does not
// activate the application.
class ExclusionsPanel final : public QWidget {
public:
    explicit ExclusionsPanel(SyncExclusionsWindow& owner);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SyncExclusionsWindow& owner_;
};

// The window of the exclusions editor. It belongs to Lightroom's working context: it opens only
// while Lightroom is in front and, while open, is shown whenever Lightroom is active and hidden
// whenever another application (this one included) is. Closing drops the editor's unsaved
// choices; the next `show()` builds them again from the stored settings. Main thread only.
class SyncExclusionsWindow {
public:
    static constexpr const char* kTitle = "Kestrune Sync Exclusions";
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 590;
    static constexpr int kMinimumWidth = 780;
    static constexpr int kMinimumHeight = 360;
    static constexpr int kWindowLevel = 5;
    // Joins all Spaces; may appear beside a full-screen window.
    static constexpr unsigned kCollectionBehavior = 0x101;

    SyncExclusionsWindow();
    ~SyncExclusionsWindow();
    SyncExclusionsWindow(const SyncExclusionsWindow&) = delete;
    SyncExclusionsWindow& operator=(const SyncExclusionsWindow&) = delete;

    // Opens the window, or brings it to the front and makes it key. Nothing unless Lightroom is
    // the frontmost application.
    void show();
    // Shows the open window when Lightroom became active, hides it when another application did.
    void hostActivationChanged(const std::optional<std::string>& bundleIdentifier);
    // The panel is closing: its content is dropped and activations are no longer watched.
    void windowWillClose();

    QWidget* panel() const { return panel_.get(); }
    // The editor of the open window (or of the last one, until the next `show()` replaces it).
    SyncExclusionsEditor* editor() const { return editor_; }
    bool hasDraft() const { return hasDraft_; }
    bool isWatchingActivations() const { return activationObserver_ != nullptr; }
    // How often the window was made the key window.
    int keyRequests() const { return keyRequests_; }

private:
    void buildContent();
    void orderFront(bool makeKey);
    void orderOut();
    void updateOwnWindow();

    std::unique_ptr<ExclusionsPanel> panel_;
    SyncExclusionsEditor* editor_ = nullptr;
    ObserverHandle activationObserver_;
    bool hasDraft_ = false;
    int keyRequests_ = 0;
    int windowNumber_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
