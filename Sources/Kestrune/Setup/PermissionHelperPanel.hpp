#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/RunLoop.hpp"

#include <QColor>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace kestrune {

class FloatingPanel;
class PermissionHelperView;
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
    static constexpr double kFadeIn = 0.25;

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
    // The card's latest fade-in (its alpha from 0 to 1 over kFadeIn), while it runs.
    QPropertyAnimation* fadeIn() const { return fade_; }

    // The System Settings (or System Preferences) window in bottom-left screen coordinates, or
    // none: no list, no screen, no such window.
    static std::optional<Rect> systemSettingsFrame();
    // Where the card goes for its size, the System Settings window and the screen's visible frame.
    static Rect frame(Size card, const std::optional<Rect>& settings, const Rect& screen);

private:
    std::shared_ptr<Model> model_;
    std::unique_ptr<FloatingPanel> panel_;
    PermissionHelperView* view_ = nullptr;
    QPointer<QPropertyAnimation> fade_;
    TimerHandle timer_;
    std::uint64_t generation_ = 0;  // a show() after showDone() keeps the card
    int frameChanges_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What the card is drawn in for an appearance: the regular material behind it, its texts and
// symbols in the primary and secondary label colours, the drag row's ground (the primary colour at
// 0.07) and dashed border (at 0.22 while the user is still to act, none once done), and the card's
// outline (the accent colour at 0.5).
struct PermissionHelperColours {
    QColor material;
    QColor primary;
    QColor secondary;
    QColor rowFill;
    QColor rowBorder;
    QColor outline;

    static PermissionHelperColours of(bool dark, bool done, const QColor& accent);
};

// The guide card's content over the panel's model, in the session's appearance.
class PermissionHelperView : public QWidget {
public:
    static constexpr int kIconSide = 30;
    static constexpr int kDragImageSide = 48;

    explicit PermissionHelperView(PermissionHelperPanel::Model& model, QWidget* parent = nullptr);
    ~PermissionHelperView() override;
    // Shows the model's state in the appearance the session shows now.
    void refresh();

    QLabel* titleLabel() const { return title_; }
    QLabel* hintLabel() const { return hint_; }
    // The row to drag into the Accessibility list: the application's icon and name.
    QWidget* dragRow() const { return dragRow_; }
    QWidget* dragRowIcon() const { return icon_; }
    // What dragging the row offers: the application bundle's file address, shown as the
    // application's icon at 48 × 48.
    static std::unique_ptr<QMimeData> dragData();
    static QPixmap dragImage();

    static constexpr const char* kHint = "Drag the icon into the list, or turn on the switch next to Kestrune there.";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PermissionHelperPanel::Model& model_;
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* hint_;
    QWidget* dragRow_;
    QWidget* icon_;
    QLabel* name_;
    SymbolView* trailing_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle changes_;
};

}  // namespace kestrune
