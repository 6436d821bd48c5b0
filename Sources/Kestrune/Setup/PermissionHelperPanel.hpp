#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/RunLoop.hpp"

#include <QMimeData>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace kestrune {

class FloatingPanel;
class SymbolView;

// The small guide card beside System Settings while the user grants Accessibility: it says what
// to do, offers the application's icon to drag into the list, follows the System Settings window
// every 0.4 s and, once the permission is there, shows a short confirmation before it goes.
// It never activates the application. Main thread only.
class PermissionHelperPanel {
public:
    // What the card shows: false while the user is still to grant the permission.
    class Model final : public ObservableObject {
    public:
        PublishedIfChanged<bool> done{*this, false};
    };

    static constexpr double kWidth = 248;
    static constexpr double kHeight = 140;
    static constexpr int kLevel = 6;
    static constexpr double kFollowInterval = 0.4;
    static constexpr double kConfirmation = 1.3;

    static PermissionHelperPanel& shared();
    PermissionHelperPanel();
    ~PermissionHelperPanel();

    // Shows the card (or fades the shown one in again) with the confirmation reset, and (re)starts
    // the follow timer. A confirmation under way no longer hides the card; its action still runs.
    void show();
    // Stops the timer and removes the card.
    void hide();
    // Shows the confirmation and 1.3 s later hides the card and runs `then`; without a card, runs
    // `then` at once.
    void showDone(std::function<void()> then);
    // Moves the card beside System Settings (only when the place changed).
    void reposition();

    bool isShown() const { return panel_ != nullptr; }
    FloatingPanel* panel() const { return panel_.get(); }
    Model& model() { return *model_; }
    // How often the card was given a new frame.
    int frameChanges() const { return frameChanges_; }

    // The System Settings (or System Preferences) window in bottom-left screen coordinates, or
    // none: no list, no screen, no such window.
    static std::optional<Rect> systemSettingsFrame();
    // Where the card goes for its size, the System Settings window and the screen's visible frame.
    static Rect frame(Size card, const std::optional<Rect>& settings, const Rect& screen);

private:
    std::shared_ptr<Model> model_;
    std::unique_ptr<FloatingPanel> panel_;
    TimerHandle timer_;
    std::uint64_t generation_ = 0;  // a show() after showDone() keeps the card
    int frameChanges_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The guide card's content over the panel's model.
class PermissionHelperView : public QWidget {
public:
    explicit PermissionHelperView(PermissionHelperPanel::Model& model, QWidget* parent = nullptr);
    ~PermissionHelperView() override;
    void refresh();

    QLabel* titleLabel() const { return title_; }
    QLabel* hintLabel() const { return hint_; }
    QWidget* dragRow() const { return dragRow_; }
    // What dragging the row offers: the application bundle's file address.
    static std::unique_ptr<QMimeData> dragData();

    static constexpr const char* kHint = "Drag the icon into the list, or turn on the switch next to Kestrune there.";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PermissionHelperPanel::Model& model_;
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* hint_;
    QWidget* dragRow_;
    SymbolView* trailing_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle changes_;
};

}  // namespace kestrune
