/*
 * Builds the widget's floating panel, gives it a position and keeps that position in the user
 * defaults. createPanel has to come first, since placePanel and centerWidget return at once while
 * there is no panel. Moves arrive through the panel's move handler, which restarts a one-shot
 * timer, and the timer writes the same panelX and panelY that restorePosition reads back. The
 * handler and the timer hold the controller weakly, so neither keeps it alive.
 */
#include "Kestrune/App/WidgetPanelController.hpp"

#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/App/QuickPanelView.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Platform/Platform.hpp"

#include <cmath>

namespace kestrune {
namespace {

// The status line hangs under the widget and may be wider than it.
constexpr PanelOverhang kOverhang{80, 80, 18};

// A stored NaN or infinity reads as 0, so the panel's origin is always finite.
double storedCoordinate(const UserDefaults& defaults, const char* key) {
    double value = defaults.real(key);
    return std::isfinite(value) ? value : 0;
}

}  // namespace

WidgetPanelController::WidgetPanelController() = default;

WidgetPanelController::~WidgetPanelController() { stop(); }

std::shared_ptr<Panel> WidgetPanelController::panel() const { return floating_ ? floating_->panel() : nullptr; }

void WidgetPanelController::createPanel(LightroomMenuService& service, TrackedEditsService& tracked) {
    PanelSettings settings;
    settings.title = "Kestrune";
    settings.nonactivating = true;
    settings.opaque = false;
    settings.floating = true;
    settings.hidesOnDeactivate = false;
    settings.becomesKeyOnlyIfNeeded = true;
    settings.level = kLevel;
    settings.collectionBehavior = kCollectionBehavior;
    settings.releasedWhenClosed = false;
    // The lock is read here only, when the panel is created.
    settings.movable = !UserDefaults::standard().boolean("widgetPositionLocked");
    settings.movableByWindowBackground = false;
    floating_ = std::make_unique<FloatingPanel>(Rect(0, 0, kWidth, kHeight), settings, kOverhang);
    // The root view's body starts after the left overhang and keeps the widget's own 66 by 56
    // size.
    QRect body(static_cast<int>(kOverhang.left), 0, static_cast<int>(kWidth), static_cast<int>(kHeight));
    root_ = new QuickPanelView(service, tracked, body);
    floating_->setContent(root_);

    // This needs a controller owned by a shared_ptr; otherwise the weak pointer is empty and moves
    // are ignored.
    std::weak_ptr<WidgetPanelController> weak = weak_from_this();
    floating_->panel()->setMoveHandler([weak] {
        if (auto self = weak.lock()) self->windowDidMove();
    });
}

void WidgetPanelController::placePanel() {
    if (!floating_) return;
    restorePosition(*floating_->panel(), Size{kWidth, kHeight});
    WidgetEditingFadeController::shared().attachShadow(floating_->panel());
}

void WidgetPanelController::restorePosition(Panel& panel, Size size) {
    auto& defaults = UserDefaults::standard();
    // Both keys must be present; one alone counts as no saved position.
    if (defaults.contains("panelX") && defaults.contains("panelY")) {
        panel.setFrameOrigin(Point{storedCoordinate(defaults, "panelX"), storedCoordinate(defaults, "panelY")});
        return;
    }
    auto screen = Platform::current().windowServer.mainScreen();
    if (!screen) return;
    const Rect& visible = screen->visibleFrame;
    // On a visible frame that ends at x 1440, a 66 wide panel gets x = 1440 - 66 - 24 = 1350.
    panel.setFrameOrigin(Point{visible.maxX() - size.width - 24, visible.midY()});
}

void WidgetPanelController::centerWidget() {
    auto current = panel();
    if (!current) return;
    auto& windowServer = Platform::current().windowServer;
    auto screen = windowServer.mainScreen();
    if (!screen) {
        auto screens = windowServer.screens();
        if (screens.empty()) return;
        screen = screens.front();
    }
    const Rect& visible = screen->visibleFrame;
    const Rect frame = current->frame();
    // In a visible frame of 1440 by 900 at 0,0, a 66 by 56 panel goes to 720 - 33 = 687 and 450 -
    // 28 = 422.
    Point origin{visible.midX() - frame.width() / 2, visible.midY() - frame.height() / 2};
    current->setFrameOrigin(origin);
    // Written at once, without the timer's delay; clearing widgetHidden keeps the visibility rule
    // from ordering the panel out on that ground.
    UserDefaults::standard().setMany({{"panelX", origin.x}, {"panelY", origin.y}, {"widgetHidden", false}});
    current->orderFrontRegardless();
}

void WidgetPanelController::windowDidMove() {
    if (WidgetDragSession::active()) return;
    // Each move restarts the wait: moves at 0, 0.1 and 0.2 s give one write at about 0.45 s.
    if (positionSaveTimer_) positionSaveTimer_->cancel();
    std::weak_ptr<WidgetPanelController> weak = weak_from_this();
    positionSaveTimer_ = Platform::current().mainLoop.scheduleTimer(kSaveDelay, false, RunLoopMode::defaultMode, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto current = self->panel();
        if (!current) return;
        UserDefaults::standard().setMany({{"panelX", current->frame().origin.x}, {"panelY", current->frame().origin.y}});
    });
}

void WidgetPanelController::stop() {
    if (positionSaveTimer_) positionSaveTimer_->cancel();
    positionSaveTimer_.reset();
}

}  // namespace kestrune
