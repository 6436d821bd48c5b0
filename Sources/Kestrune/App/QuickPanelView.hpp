#pragma once

#include "Kestrune/App/QuickPanelModel.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPropertyAnimation;

namespace kestrune {

class LightroomMenuService;
class TrackedEditsService;
class PanelDragHandle;
class WidgetContextMenu;

// The widget's root view: the drag handle and the copy button on a rounded, nearly opaque
// background, the status line hanging under it, the setup badge at its top-right corner and the
// right-click menu; the whole fades while the user edits. It follows the command service, the
// tracked-edits service, setup, the fade controller and the widget's settings.
class QuickPanelView : public QWidget {
public:
    // `body` is where the 66 × 56 widget lies in this view; the rest is room for the status line.
    QuickPanelView(LightroomMenuService& service, TrackedEditsService& tracked, QRect body, QWidget* parent = nullptr);
    ~QuickPanelView() override;

    // Rebuilds the model from the current state and applies it when it changed.
    void refresh();
    const QuickPanelModel& model() const { return model_; }
    QRect body() const { return body_; }
    PanelDragHandle* handle() const { return handle_; }
    QWidget* copyButton() const { return copyButton_; }
    QLabel* statusLabel() const { return status_; }
    QWidget* badgeView() const { return badge_; }
    WidgetContextMenu& contextMenu() const { return *contextMenu_; }
    // The badge's click.
    void badgeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The panel's shape: the widget's body and, while shown, the status line under it.
    void applyMask();
    void applyFade();

    LightroomMenuService& service_;
    TrackedEditsService& tracked_;
    QRect body_;
    QuickPanelModel model_;
    bool applied_ = false;  // model_ was applied once
    PanelDragHandle* handle_ = nullptr;
    QWidget* copyButton_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* badge_ = nullptr;
    std::unique_ptr<WidgetContextMenu> contextMenu_;
    QPropertyAnimation* fade_ = nullptr;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    std::vector<ObserverHandle> observers_;
};

}  // namespace kestrune
