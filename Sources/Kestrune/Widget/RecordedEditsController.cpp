/*
 * Shows one tool window that mirrors a session panel. The panel holds position and visibility;
 * show() and windowWillClose() act on it, and follow() copies its state to the Qt window through
 * the change handler. Closing by the user takes the other direction: the window's close event
 * calls the controller, which withdraws the request in the model and orders the panel out.
 */
#include "Kestrune/Widget/RecordedEditsController.hpp"

#include "Kestrune/Widget/RecordedEditsView.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/SessionScreen.hpp"
#include "Platform/Platform.hpp"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// The panel's window: a titled tool window whose close button closes the panel.
class RecordedEditsWindow final : public QWidget {
public:
    explicit RecordedEditsWindow(RecordedEditsController& owner)
        : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowStaysOnTopHint),
          owner_(owner) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(RecordedEditsController::kTitle);
        // Qt attaches no behaviour to these dynamic properties; the flags and the attribute above
        // shape the window.
        setProperty("windowLevel", RecordedEditsController::kWindowLevel);
        setProperty("styleMask", RecordedEditsController::kStyleMask);
        setProperty("nonActivatingPanel", true);
        setProperty("releasedWhenClosed", false);
        setProperty("backing", "buffered");
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        owner_.windowWillClose();
        // Accepting lets Qt hide the window without deleting it, so follow() can show the same
        // object again.
        event->accept();
    }

private:
    RecordedEditsController& owner_;
};

}  // namespace

RecordedEditsController::RecordedEditsController(TrackedEditsService& model) : model_(model) {
    PanelSettings settings;
    settings.title = kTitle;
    settings.level = kWindowLevel;
    settings.nonactivating = true;
    settings.floating = true;
    settings.hidesOnDeactivate = false;
    settings.releasedWhenClosed = false;
    settings.canBecomeKey = true;
    panel = Platform::current().panels.makePanel(Rect(0, 0, kWidth, kHeight), settings);

    window_ = std::make_unique<RecordedEditsWindow>(*this);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Owned by window_ through the Qt parent; view_ is a plain pointer valid as long as that
    // window.
    view_ = new RecordedEditsView(model_, window_.get());
    layout->addWidget(view_);
    // Registered after the window exists, because follow() dereferences window_. The direct call
    // below copies the panel's initial frame.
    panel->setChangeHandler([this] { follow(); });
    follow();
}

// The panel is shared and may outlive the controller, while its handler captures `this`.
RecordedEditsController::~RecordedEditsController() { panel->setChangeHandler(nullptr); }

std::optional<Point> RecordedEditsController::origin(Point mouse, const std::vector<ScreenInfo>& screens,
                                                     const std::optional<ScreenInfo>& mainScreen) {
    std::optional<ScreenInfo> screen;
    for (const auto& candidate : screens) {
        if (candidate.frame.contains(mouse)) {
            screen = candidate;
            break;
        }
    }
    if (!screen) screen = mainScreen;
    if (!screen) return std::nullopt;
    const Rect& visible = screen->visibleFrame;
    // With a visible area from (0, 0) to (1440, 875) and the mouse at (1400, 200), x is held to
    // 1440 - 350 = 1090, and y = 200 - 300 is raised to 0. The right and top limits are applied
    // last, so they win on an area too small for both.
    const double x = std::min(visible.maxX() - kWidth, std::max(mouse.x, visible.minX()));
    const double y = std::min(visible.maxY() - 310, std::max(mouse.y - 300, visible.minY()));
    return Point{x, y};
}

void RecordedEditsController::show(bool reposition) {
    if (panel->isVisible()) return;
    if (reposition) {
        auto& windowServer = Platform::current().windowServer;
        // Without a screen the panel keeps the origin it had and is still brought up.
        if (auto place = origin(SessionScreen::pointerLocation(), windowServer.screens(), windowServer.mainScreen())) {
            panel->setFrameOrigin(*place);
        }
    }
    panel->orderFrontRegardless();
}

void RecordedEditsController::windowWillClose() {
    model_.recordedListVisibility.requested = false;
    panel->orderOut();
}

void RecordedEditsController::follow() {
    const Rect frame = panel->frame();
    // Geometry comes before visibility, so a window about to appear is already in place.
    window_->setGeometry(SessionScreen::windowRect(frame));
    if (panel->isVisible() && !window_->isVisible()) window_->show();
    if (!panel->isVisible() && window_->isVisible()) window_->hide();
}

}  // namespace kestrune
