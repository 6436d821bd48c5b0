/*
 * Shows a platform Panel as a frameless Qt window that stays on top and takes no focus. The Panel
 * holds the state: its change handler calls follow(), which copies frame, title, settings and
 * visibility onto the widget. Panel frames are measured from the bottom left and Qt windows from
 * the top left, so positions are flipped by the main display's height. The overhang makes the Qt
 * window larger than the panel's frame.
 */
#include "Kestrune/Shell/FloatingPanel.hpp"

#include "Platform/Platform.hpp"

#include <cmath>

namespace kestrune {
namespace {

double mainDisplayHeight() {
    auto screens = Platform::current().windowServer.screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

std::shared_ptr<Panel> keyablePanel(const Rect& contentRect, PanelSettings settings) {
    // The settings were passed by value, so this change stays out of the caller's copy.
    settings.canBecomeKey = true;
    return Platform::current().panels.makePanel(contentRect, settings);
}

}  // namespace

FloatingPanel::FloatingPanel(const Rect& contentRect, PanelSettings settings, PanelOverhang overhang)
    : FloatingPanel(keyablePanel(contentRect, settings), overhang) {}

FloatingPanel::FloatingPanel(std::shared_ptr<Panel> panel, PanelOverhang overhang)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint),
      panel_(std::move(panel)),
      overhang_(overhang) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    if (panel_->settings().ignoresMouseEvents) setWindowFlag(Qt::WindowTransparentForInput);
    setWindowTitle(QString::fromStdString(panel_->settings().title));
    panel_->setChangeHandler([this] { follow(); });
    // The handler reports later changes only, so the panel's present state is copied once here.
    follow();
}

FloatingPanel::~FloatingPanel() {
    // The panel is shared and can outlive this widget, and the change handler captures this, so it
    // must be cleared before the widget goes away.
    panel_->setChangeHandler(nullptr);
    panel_->setMoveHandler(nullptr);
}

FloatingPanel* FloatingPanel::of(QWidget* widget) {
    return widget ? dynamic_cast<FloatingPanel*>(widget->window()) : nullptr;
}

Point FloatingPanel::sessionPoint(double x, double y) { return flippedPoint(Point{x, y}, mainDisplayHeight()); }

void FloatingPanel::setContent(QWidget* content) {
    // The content must not be null. Reparenting makes this window its owner, and follow() resizes
    // it from then on.
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(0, 0, width(), height());
    content_->show();
}

void FloatingPanel::follow() {
    const Rect frame = panel_->frame();
    const auto& settings = panel_->settings();
    setProperty("windowLevel", settings.level);
    setProperty("collectionBehavior", settings.collectionBehavior);
    setProperty("movable", settings.movable);
    setProperty("hasShadow", settings.hasShadow);
    setWindowTitle(QString::fromStdString(settings.title));
    // The window system places windows from the top left of the main display.
    int x = static_cast<int>(std::lround(frame.minX() - overhang_.left));
    // With a display 1080 high and a panel whose top edge is at 300, the window's y is 780.
    int y = static_cast<int>(std::lround(mainDisplayHeight() - frame.maxY()));
    int w = static_cast<int>(std::lround(frame.width() + overhang_.left + overhang_.right));
    // The top edge stays on the panel's, so the bottom overhang is simply added to the height.
    int h = static_cast<int>(std::lround(frame.height() + overhang_.bottom));
    setGeometry(x, y, w, h);
    if (content_) content_->setGeometry(0, 0, w, h);
    if (panel_->isVisible() && !isVisible()) show();
    if (!panel_->isVisible() && isVisible()) hide();
}

}  // namespace kestrune
