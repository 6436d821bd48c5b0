/*
 * Keeps one panel for the life of the window object and gives it a fresh editor on the first
 * show() after a close. show() builds the draft, starts watching application activations and
 * brings the panel forward; later activations show or hide it without touching the editor.
 * Closing, by the title bar or the editor's callback, goes through closeEvent() to
 * windowWillClose(), which clears hasDraft_, the observer and the window-list entry. Those three
 * together record that the window is open.
 */
#include "Kestrune/Sync/SyncExclusionsWindow.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionsEditor.hpp"
#include "Kestrune/Sync/SyncExclusionsWindowPlacement.hpp"
#include "Platform/SessionScreen.hpp"
#include "Platform/Platform.hpp"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace kestrune {
ExclusionsPanel::ExclusionsPanel(SyncExclusionsWindow& owner)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      owner_(owner) {
    // Showing the panel does not activate it; orderFront() asks for that separately when it is
    // wanted.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The owner holds the panel in a unique_ptr and shows it again after a close, so Qt must not
    // delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(SyncExclusionsWindow::kTitle);
    setMinimumSize(SyncExclusionsWindow::kMinimumWidth, SyncExclusionsWindow::kMinimumHeight);
    resize(SyncExclusionsWindow::kWidth, SyncExclusionsWindow::kHeight);
    setProperty("windowLevel", SyncExclusionsWindow::kWindowLevel);
    setProperty("collectionBehavior", SyncExclusionsWindow::kCollectionBehavior);
    setProperty("nonActivatingPanel", true);
    setProperty("canBecomeKey", true);
    setProperty("floatingPanel", true);
    setProperty("hidesOnDeactivate", false);
    setProperty("releasedWhenClosed", false);
    setProperty("animationBehavior", "none");
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void ExclusionsPanel::closeEvent(QCloseEvent* event) {
    owner_.windowWillClose();
    event->accept();
}

SyncExclusionsWindow::SyncExclusionsWindow() : panel_(std::make_unique<ExclusionsPanel>(*this)) {}

SyncExclusionsWindow::~SyncExclusionsWindow() {
    activationObserver_.reset();
    if (windowNumber_ != 0 && Platform::isInstalled()) Platform::current().windowServer.removeOwnWindow(windowNumber_);
}

void SyncExclusionsWindow::show() {
    if (!panel_) return;
    Platform& platform = Platform::current();
    if (!LightroomClassic::isLightroom(platform.workspace.frontmostApplication())) return;
    // A draft that is still open is kept, so a repeated show() brings the panel forward with its
    // unsaved choices.
    if (!hasDraft_) buildContent();
    if (!activationObserver_) {
        // The callback holds only a weak reference to alive_, which dies with this object, so a
        // notification delivered later returns before it uses `this`.
        std::weak_ptr<bool> alive = alive_;
        activationObserver_ = platform.workspaceNotifications.addObserver(
            kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [this, alive](const Notification& note) {
                if (alive.expired()) return;
                auto app = notifiedApplication(note);
                hostActivationChanged(app ? app->bundleIdentifier() : std::nullopt);
            });
    }
    orderFront(true);
}

void SyncExclusionsWindow::buildContent() {
    hasDraft_ = true;
    Platform& platform = Platform::current();
    // The panel's present size, not the default, so a size the user chose carries over to the next
    // opening.
    const QSize current = panel_->size();

    SyncExclusionsWindowPlacement::Input input;
    input.content = Size{static_cast<double>(current.width()), static_cast<double>(current.height())};
    input.titleBarHeight = panel_->frameGeometry().height() - panel_->geometry().height();
    input.screens = platform.windowServer.screens();
    input.mainScreen = platform.windowServer.mainScreen();
    input.pointer = platform.windowServer.pointerLocation();
    auto placement = SyncExclusionsWindowPlacement::compute(input);

    const auto& catalog = SyncExclusionCatalog::shared();
    auto model = SyncExclusionsEditorModel::load(catalog, UserDefaults::standard());
    QPointer<QWidget> panel = panel_.get();
    auto close = [panel] {
        if (panel) panel->close();
    };
    // The last editor is replaced here rather than when its window closed: it may have been the
    // one whose button closed it.
    delete editor_;
    editor_ = new SyncExclusionsEditor(std::move(model), close, platform.systemSettings.reduceMotion(), panel_.get());
    panel_->layout()->addWidget(editor_);

    const int width = static_cast<int>(std::lround(placement.content.width));
    const int height = static_cast<int>(std::lround(placement.content.height));
    panel_->resize(width, height);
    if (placement.origin && !input.screens.empty()) {
        // Where the session's screen shows the window (measured from the top of the menu-bar screen).
        const double top = input.screens.front().frame.maxY();
        const double frameHeight = height + input.titleBarHeight;
        // The placement gives the bottom edge measured upwards, while this rectangle needs the top
        // edge measured downwards. With top 900, origin y 100 and a frame height of 618, the top
        // edge is 900 - (100 + 618) = 182.
        const Rect frame(placement.origin->x, top - (placement.origin->y + frameHeight), width, frameHeight);
        panel_->move(SessionScreen::windowRectFromTop(frame).topLeft());
    }
}

void SyncExclusionsWindow::orderFront(bool makeKey) {
    panel_->show();
    panel_->raise();
    if (makeKey) {
        panel_->activateWindow();
        ++keyRequests_;
    }
    // Comes last so that the window list receives the frame and visibility as they are after
    // show().
    updateOwnWindow();
}

void SyncExclusionsWindow::orderOut() {
    panel_->hide();
    updateOwnWindow();
}

void SyncExclusionsWindow::updateOwnWindow() {
    // The window list knows the panel, so hit tests aimed at Lightroom look through it.
    OwnWindow window;
    window.number = windowNumber_;
    const QRect frame = panel_->frameGeometry();
    window.frame = Rect(frame.x(), frame.y(), frame.width(), frame.height());
    window.level = kWindowLevel;
    window.visible = panel_->isVisible();
    window.title = kTitle;
    auto& windowServer = Platform::current().windowServer;
    // Number 0 means the panel is not in the window list. The first call registers it and keeps
    // the number; later ones, including those after hiding, update that entry.
    if (windowNumber_ == 0) {
        windowNumber_ = windowServer.addOwnWindow(window);
    } else {
        windowServer.updateOwnWindow(window);
    }
}

void SyncExclusionsWindow::hostActivationChanged(const std::optional<std::string>& bundleIdentifier) {
    if (!hasDraft_ || !panel_) return;
    if (LightroomClassic::isLightroomIdentifier(bundleIdentifier)) {
        // Returning with Lightroom does not ask to be the key window, so the keyboard focus is not
        // requested.
        if (!panel_->isVisible()) orderFront(false);
    } else if (panel_->isVisible()) {
        // Hiding sends no close event, so the draft and the observer survive until Lightroom is
        // active again.
        orderOut();
    }
}

void SyncExclusionsWindow::windowWillClose() {
    hasDraft_ = false;
    if (activationObserver_) {
        Platform::current().workspaceNotifications.removeObserver(activationObserver_);
        activationObserver_.reset();
    }
    if (windowNumber_ != 0) {
        Platform::current().windowServer.removeOwnWindow(windowNumber_);
        // Back to 0 so that the next orderFront() registers the panel anew.
        windowNumber_ = 0;
    }
}

}  // namespace kestrune
