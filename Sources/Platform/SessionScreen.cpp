/*
 * Converts between the session's coordinates and the window system's through one process-wide
 * mapping of origin and scale. Frames and points counted from the bottom left are first flipped by
 * the main display's height, then scaled and shifted; sessionPoint runs the same steps backwards.
 * Setting a different mapping stores it first and then runs the observers, so they already read
 * the new one. Without an installed platform the height is 0 and the main screen's areas are none.
 */
#include "Platform/SessionScreen.hpp"

#include "Platform/Platform.hpp"

#include <cmath>
#include <map>

namespace kestrune::SessionScreen {
namespace {

Mapping& current() {
    static Mapping mapping;
    return mapping;
}

std::map<int, std::function<void()>>& observers() {
    static std::map<int, std::function<void()>> list;
    return list;
}

int lround(double value) { return static_cast<int>(std::lround(value)); }

// The main screen's visible frame in the session's top-left coordinates.
std::optional<Rect> visibleFrameFromTop() {
    if (!Platform::isInstalled()) return std::nullopt;
    const auto screen = Platform::current().windowServer.mainScreen();
    if (!screen) return std::nullopt;
    // Frames of screens count from the bottom left; windows are placed from the top left.
    const Rect& visible = screen->visibleFrame;
    const Rect& full = screen->frame;
    // The distance from the screen's top edge to the visible frame's: with a full height of 1080
    // and a visible frame from 80 to 1055, top is 25.
    const double top = full.origin.y + full.size.height - (visible.origin.y + visible.size.height);
    return Rect(visible.origin.x, top, visible.size.width, visible.size.height);
}

}  // namespace

const Mapping& mapping() { return current(); }

void setMapping(const Mapping& mapping) {
    if (current() == mapping) return;
    current() = mapping;
    // A copy: an observer may stop observing while it runs.
    const auto list = observers();
    for (const auto& [token, changed] : list) {
        // The live list is asked again before each call, so an observer removed by an earlier one
        // in this round is not run. One added meanwhile waits for the next change.
        if (observers().count(token)) changed();
    }
}

std::function<void()> observe(std::function<void()> changed) {
    static int next = 0;
    const int token = ++next;
    observers()[token] = std::move(changed);
    // Tokens are not reused, so calling the removal twice does no harm.
    return [token] { observers().erase(token); };
}

double mainDisplayHeight() {
    if (!Platform::isInstalled()) return 0;
    auto screens = Platform::current().windowServer.screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

Point pointerLocation() {
    if (!Platform::isInstalled()) return Point{};
    const Point fromTop = Platform::current().windowServer.pointerLocation().value_or(Point{});
    return flippedPoint(fromTop, mainDisplayHeight());
}

QRect windowRectFromTop(const Rect& frame, Sizing sizing) {
    const Mapping& m = current();
    if (sizing == Sizing::area) {
        const QPointF topLeft = m.origin + QPointF(frame.minX(), frame.minY()) * m.scale;
        const QPointF bottomRight = m.origin + QPointF(frame.maxX(), frame.maxY()) * m.scale;
        // QRect's corners are inclusive, hence the step back by one: edges at 10 and 110 give a
        // width of 100. Rounding the edges rather than the size lets areas that touch in the
        // session touch here too.
        return QRect(QPoint(lround(topLeft.x()), lround(topLeft.y())),
                     QPoint(lround(bottomRight.x()), lround(bottomRight.y())) - QPoint(1, 1));
    }
    // Only the centre is mapped; the size stays unscaled. With origin (100, 50) and scale 0.5, a
    // 200 by 100 frame centred at (400, 300) has its centre at (300, 200) and its top left at
    // (200, 150).
    const QPointF centre = m.origin + QPointF(frame.midX(), frame.midY()) * m.scale;
    return QRect(lround(centre.x() - frame.width() / 2), lround(centre.y() - frame.height() / 2), lround(frame.width()),
                 lround(frame.height()));
}

QRect windowRect(const Rect& frame, Sizing sizing) {
    return windowRectFromTop(flippedRect(frame, mainDisplayHeight()), sizing);
}

std::optional<QPoint> centredOnMainScreen(QSize size) {
    const auto visible = visibleFrameFromTop();
    if (!visible) return std::nullopt;
    const double x = visible->origin.x + (visible->size.width - size.width()) / 2;
    const double y = visible->origin.y + (visible->size.height - size.height()) / 2;
    return windowRectFromTop(Rect(x, y, size.width(), size.height())).topLeft();
}

std::optional<QRect> mainScreenVisibleArea() {
    const auto visible = visibleFrameFromTop();
    if (!visible) return std::nullopt;
    return windowRectFromTop(*visible, Sizing::area);
}

QPointF globalPoint(Point session) {
    const Mapping& m = current();
    return m.origin + QPointF(session.x, mainDisplayHeight() - session.y) * m.scale;
}

Point sessionPoint(QPointF global) {
    const Mapping& m = current();
    // A scale of zero or less counts as 1, which keeps the division defined.
    const double scale = m.scale > 0 ? m.scale : 1;
    const QPointF fromTop = (global - m.origin) / scale;
    return Point{fromTop.x(), mainDisplayHeight() - fromTop.y()};
}

}  // namespace kestrune::SessionScreen
