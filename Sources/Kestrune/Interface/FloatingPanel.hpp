#pragma once

#include "Platform/SessionScreen.hpp"
#include "Platform/Panels.hpp"

#include <QWidget>

#include <memory>

class QPropertyAnimation;

namespace kestrune {

// Room around a panel's frame for content that hangs outside it (a status line under the bottom
// edge); the panel's window is that much larger, transparent there.
struct PanelOverhang {
    double left = 0;
    double right = 0;
    double bottom = 0;
};

// One of the application's floating panels: the session's panel (frame, level, spaces,
// visibility, drag loop) with a window of the window system that shows it. The window follows
// the panel: its place, its size (with the overhang around it), whether it is shown — where the
// session's screen shows the panel's frame (SessionScreen), also when that changes. Non-activating:
// showing it takes no focus. Main thread only.
class FloatingPanel : public QWidget {
public:
    // A hidden panel at `contentRect` (bottom-left coordinates); it can become key.
    FloatingPanel(const Rect& contentRect, PanelSettings settings, PanelOverhang overhang = {});
    // The window of a panel made elsewhere, with its own settings (a panel that ignores the mouse
    // gives a window that lets every click through).
    explicit FloatingPanel(std::shared_ptr<Panel> panel, PanelOverhang overhang = {});
    ~FloatingPanel() override;

    const std::shared_ptr<Panel>& panel() const { return panel_; }
    const PanelOverhang& overhang() const { return overhang_; }
    // The panel's content, laid over the whole window.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // How the window stands for the panel's frame: at its natural size (the default), or exactly
    // over the area the frame marks.
    void setSizing(SessionScreen::Sizing sizing);

    // Orders the panel front regardless of the application's activation, its window at alpha 0
    // rising to 1 over `seconds`; answers the fade, which ends by itself (and deletes itself).
    QPropertyAnimation* orderFrontFadingIn(double seconds);

    // The floating panel that holds `widget`, if any.
    static FloatingPanel* of(QWidget* widget);
    // A position of the window system (top left of its first screen) as the session's point, in
    // its bottom-left coordinates.
    static Point sessionPoint(double x, double y);

private:
    void follow();
    std::shared_ptr<Panel> panel_;
    PanelOverhang overhang_;
    QWidget* content_ = nullptr;
    SessionScreen::Sizing sizing_ = SessionScreen::Sizing::natural;
    std::function<void()> stopObserving_;
};

}  // namespace kestrune
