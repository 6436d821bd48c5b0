/*
 * Keeps a fixed-size Qt window and the platform's list of the application's own windows in step.
 * The owner fills it with a band and a content widget, then shows, hides, centres or minimises it.
 * Those calls and the Qt events they cause end in sync(), which builds a fresh description of the
 * window and hands it to the window server. number_ ties the two sides together: it is 0 until the
 * first sync registers the window and is used for the updates and the removal after that. key_ is
 * the window's own record of being key, set by makeKeyAndOrderFront and cleared on close, hide and
 * minimise.
 */
#include "Kestrune/Settings/KestruneSettingsWindow.hpp"

#include "Kestrune/Interface/ViewAppearance.hpp"
#include "Platform/SessionScreen.hpp"

#include "Platform/Platform.hpp"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QVBoxLayout>

namespace kestrune {

KestruneSettingsWindow::KestruneSettingsWindow(const char* identifier, Delegate delegate)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                           Qt::CustomizeWindowHint),
      delegate_(std::move(delegate)) {
    setWindowTitle("Kestrune Settings");
    setObjectName(identifier);
    // What the platform's window would carry; recorded for whoever inspects the window.
    setProperty("identifier", QString(identifier));
    setProperty("styleMask", QString("titled closable miniaturizable"));
    setProperty("level", 0);
    setProperty("toolbarIdentifier", QString("KestruneSettingsToolbar"));
    setProperty("toolbarStyle", QString("unifiedCompact"));
    setProperty("titleVisibility", QString("hidden"));
    setProperty("titlebarAppearsTransparent", true);
    setProperty("movableByWindowBackground", true);
    setProperty("releasedWhenClosed", false);
    // Closing must leave the object alive, because the owner keeps its pointer and shows the same
    // window again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The band sits above the content, so the heights add up: 486 + 40 gives a window of 700 by
    // 526.
    setFixedSize(kContentWidth, kContentHeight + kBandHeight);
    applyAppearance();
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

KestruneSettingsWindow::~KestruneSettingsWindow() {
    // A window that was never synced has number 0 and no entry to remove. The platform may also be
    // gone by the time the window is destroyed.
    if (number_ != 0 && Platform::isInstalled()) Platform::current().windowServer.removeOwnWindow(number_);
}

void KestruneSettingsWindow::setBand(QWidget* band) {
    band_ = band;
    band->setParent(this);
    band->setFixedHeight(kBandHeight);
    // Index 0 puts the band on top even when the content was added first.
    layout_->insertWidget(0, band);
    // A new parent hides a widget; it shows with the window.
    band->show();
}

void KestruneSettingsWindow::setContent(QWidget* content) {
    content_ = content;
    content->setParent(this);
    content->setFixedSize(kContentWidth, kContentHeight);
    layout_->addWidget(content);
    content->show();
}

bool KestruneSettingsWindow::isMiniaturized() const { return windowState().testFlag(Qt::WindowMinimized); }

void KestruneSettingsWindow::makeKeyAndOrderFront() {
    // Set before show(), so that the sync run by the show event already reports the window as key.
    key_ = true;
    show();
    raise();
    activateWindow();
    // A window that is already visible gets no show event from show(), so the new key state is
    // sent here.
    sync();
}

void KestruneSettingsWindow::orderOut() {
    key_ = false;
    hide();
    sync();
}

// Only the minimised flag is added; other state flags stay. The delegate hears of it through
// changeEvent, just as when the user minimises the window.
void KestruneSettingsWindow::miniaturize() { setWindowState(windowState() | Qt::WindowMinimized); }

void KestruneSettingsWindow::deminiaturize() { setWindowState(windowState() & ~Qt::WindowMinimized); }

void KestruneSettingsWindow::setMiniaturized(bool miniaturized) {
    if (miniaturized) {
        miniaturize();
    } else {
        deminiaturize();
    }
}

void KestruneSettingsWindow::center() {
    // Where the session's screen shows its middle: with the widget and the other panels, which
    // are placed through the same mapping.
    const auto place = SessionScreen::centredOnMainScreen(size());
    // Without a place on a screen the window stays where it is.
    if (!place) return;
    move(*place);
    sync();
}

void KestruneSettingsWindow::closeEvent(QCloseEvent* event) {
    // The window is kept: closing hides it, and the owner hears of it first.
    if (!closing_) {
        // If the delegate's callback closes the window again, closing_ keeps it from being told a
        // second time.
        closing_ = true;
        if (delegate_.windowWillClose) delegate_.windowWillClose();
        closing_ = false;
    }
    // Qt hides the window once the event is accepted, and the hide event then syncs it as neither
    // key nor visible.
    key_ = false;
    event->accept();
}

void KestruneSettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool was = change->oldState().testFlag(Qt::WindowMinimized);
    sync();
    // Only the step from not minimised to minimised counts, so other state changes do not repeat
    // the notice. Clearing key_ means a restored window is not reported as key until
    // makeKeyAndOrderFront runs again.
    if (!was && isMiniaturized()) {
        key_ = false;
        if (delegate_.windowDidMiniaturize) delegate_.windowDidMiniaturize();
    }
}

void KestruneSettingsWindow::applyAppearance() {
    const bool dark = showsDarkAppearance();
    // dark_ starts as false, so a light session would look unchanged on the first call. The
    // missing "appearance" property shows that no palette has been set yet.
    if (dark == dark_ && property("appearance").isValid()) return;
    dark_ = dark;
    setProperty("appearance", QString(dark ? "dark" : "light"));
    QPalette colours;
    if (dark) {
        // The platform's dark window, control and text colours.
        colours.setColor(QPalette::Window, QColor(30, 30, 30));
        colours.setColor(QPalette::Base, QColor(44, 44, 46));
        colours.setColor(QPalette::AlternateBase, QColor(54, 54, 56));
        colours.setColor(QPalette::WindowText, QColor(235, 235, 240));
        colours.setColor(QPalette::Text, QColor(235, 235, 240));
        colours.setColor(QPalette::Button, QColor(60, 60, 62));
        colours.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    } else {
        colours.setColor(QPalette::Window, QColor(236, 236, 236));
        colours.setColor(QPalette::Base, QColor(255, 255, 255));
        colours.setColor(QPalette::WindowText, QColor(28, 28, 30));
        colours.setColor(QPalette::Text, QColor(28, 28, 30));
    }
    setPalette(colours);
    setAutoFillBackground(true);
}

void KestruneSettingsWindow::showEvent(QShowEvent* event) {
    applyAppearance();
    QWidget::showEvent(event);
    sync();
}

void KestruneSettingsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sync();
}

void KestruneSettingsWindow::keyPressEvent(QKeyEvent* event) {
    // The platform's close shortcut takes the same path as the close button.
    if (event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KestruneSettingsWindow::sync() {
    // number_ stays 0 here, so the first sync after the platform is installed still registers the
    // window.
    if (!Platform::isInstalled()) return;
    auto& server = Platform::current().windowServer;
    OwnWindow window;
    window.number = number_;
    // The session's frame of the window (top-left coordinates): the window at its natural size,
    // its centre where the window system shows it.
    const QRect frame = geometry();
    const Point centre = SessionScreen::sessionPoint(QRectF(frame).center());
    // The session point counts y upwards from the bottom, while the frame needs its top edge
    // counted downwards. With a display height of 900 and a centre at (720, 500), a 700 by 526
    // window gets x = 720 - 350 = 370 and y = 900 - 500 - 263 = 137.
    window.frame = Rect(centre.x - frame.width() / 2.0, SessionScreen::mainDisplayHeight() - centre.y - frame.height() / 2.0,
                        frame.width(), frame.height());
    window.visible = isVisible();
    window.miniaturized = isMiniaturized();
    // key_ alone is not enough: a hidden or minimised window is never reported as key.
    window.key = key_ && isVisible() && !isMiniaturized();
    window.title = windowTitle().toStdString();
    window.identifier = property("identifier").toString().toStdString();
    if (number_ == 0) {
        number_ = server.addOwnWindow(window);
    } else {
        server.updateOwnWindow(window);
    }
}

}  // namespace kestrune
