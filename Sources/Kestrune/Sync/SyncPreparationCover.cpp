/*
 * Puts a panel over another application's main window in a chain of steps on the main loop: wait
 * until that process is in front, read its window, capture and shrink a picture of it, then build
 * and show the panel. One shared Attempt carries the data through the chain, and a step that finds
 * its token differing from generation_ answers false instead of going on. hide() renews
 * generation_, which is how a running attempt is stopped. Deferred callbacks hold a weak reference
 * to alive_ and return at once when the cover has been destroyed.
 */
#include "Kestrune/Sync/SyncPreparationCover.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Interface/PanelWindow.hpp"
#include "Platform/SessionScreen.hpp"
#include "Platform/Platform.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrune {
namespace {

// Used both to measure the text for the layout and to draw the label, so the card's width fits
// what is shown.
QFont coverLabelFont() { return ViewFonts::system(14, QFont::Medium); }

// Turns a bottom-left frame into Qt's top-left one within a parent of the given height, rounding
// each number by itself. In the card of height 140 the spinner at y 91, 28 high, lands at 140 - 91
// - 28 = 21.
QRect qtRect(const Rect& frame, double parentHeight) {
    Rect flipped = SyncPreparationCoverLayout::flipped(frame, parentHeight);
    return QRect(static_cast<int>(std::lround(flipped.origin.x)), static_cast<int>(std::lround(flipped.origin.y)),
                 static_cast<int>(std::lround(flipped.size.width)), static_cast<int>(std::lround(flipped.size.height)));
}

// The dark card: corner radius 18, white 0.14 at alpha 0.96.
class CoverCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(path, QColor::fromRgbF(0.14f, 0.14f, 0.14f, 0.96f));
    }
};

// The prepared picture, filling the panel on both axes independently; every draw is a plain copy.
class CoverPicture final : public QWidget {
public:
    using QWidget::QWidget;

    // The conversion to a pixmap happens once here, so repaints behind the turning spinner need no
    // new one. The recorded size is in device pixels, not points.
    void setPicture(const QImage& picture) {
        pixmap_ = QPixmap::fromImage(picture);
        setProperty("pictureSize", picture.size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(rect(), pixmap_);
    }

private:
    QPixmap pixmap_;
};

// Black at alpha 0.32 over the picture.
class CoverDimming final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.32f)); }
};

// An indeterminate spinning indicator, turning from the moment it exists.
class PreparationSpinner final : public QWidget {
public:
    // The animation is a child of the widget and goes with it. A loop count of -1 repeats the 900
    // ms turn until it is stopped.
    explicit PreparationSpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
        turn_->setStartValue(0.0);
        turn_->setEndValue(360.0);
        turn_->setDuration(900);
        turn_->setLoopCount(-1);
        connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toDouble();
            update();
        });
        turn_->start();
        setProperty("indeterminate", true);
    }
    bool isAnimating() const { return turn_->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle_);
        // Twelve spokes 30 degrees apart fill the circle, their alpha rising from 40 to 40 + 11 *
        // 18 = 238, so the brightest leads the turn. At a width of 28 each runs from radius 11 in
        // to radius 8.
        for (int i = 0; i < 12; ++i) {
            QColor colour(255, 255, 255, 40 + i * 18);
            painter.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -width() / 2.0 + 3), QPointF(0, -width() / 4.0 - 1));
            painter.rotate(30);
        }
    }

private:
    QVariantAnimation* turn_;
    double angle_ = 0;
};

}  // namespace

// The state of one show() call, kept alive by the callbacks that hold it. The cancel action stays
// here until the panel goes up, so an attempt that fails earlier drops it without running it.
struct SyncPreparationCover::Attempt {
    Uuid token;
    int pid = 0;
    std::function<void()> cancel;
    std::function<void(bool)> completion;
    double deadline = 0;
    MainWindow window;
    std::optional<QImage> picture;  // prepared at the panel's size in device pixels

    // The completion is moved out and cleared before it runs, so a second finish(), even one made
    // from inside the completion, does nothing.
    void finish(bool shown) {
        auto done = std::move(completion);
        completion = nullptr;
        if (done) done(shown);
    }
};

SyncPreparationCover::SyncPreparationCover() = default;

// Neither the cancel action nor a pending completion is run here. alive_ is declared last and so
// destroyed first, after which callbacks still waiting find it expired and return without
// answering.
SyncPreparationCover::~SyncPreparationCover() {
    if (watchdog_) watchdog_->cancel();
    activationObserver_.reset();
    if (windowNumber_ != 0 && Platform::isInstalled()) Platform::current().windowServer.removeOwnWindow(windowNumber_);
}

// Holds until the next hide(), which draws a new random generation_; show() begins with hide()
// too, so a newer attempt makes the older one stale.
bool SyncPreparationCover::isCurrent(const Attempt& attempt) const { return attempt.token == generation_; }

// Having no frontmost application counts as not being in front.
bool SyncPreparationCover::lightroomInFront(int pid) {
    auto app = FrontmostTracker::shared().application();
    return app && app->processIdentifier() == pid;
}

void SyncPreparationCover::show(int pid, std::function<void()> cancel, std::function<void(bool)> completion) {
    // Must come before the token is taken: hide() changes generation_, and a token copied earlier
    // would be stale at once. It also takes down a cover that is still up and drops its action.
    hide();
    auto attempt = std::make_shared<Attempt>();
    attempt->token = generation_;
    attempt->pid = pid;
    attempt->cancel = std::move(cancel);
    attempt->completion = std::move(completion);
    attempt->deadline = Platform::current().clock.uptime() + kFrontWait;
    waitForFront(attempt);
}

// The first check is made at once, without a timer. When the process is already in front but its
// window cannot be read, the completion therefore runs with false before show() returns.
void SyncPreparationCover::waitForFront(const std::shared_ptr<Attempt>& attempt) {
    Platform& platform = Platform::current();
    if (isCurrent(*attempt) && !lightroomInFront(attempt->pid) && platform.clock.uptime() < attempt->deadline) {
        std::weak_ptr<bool> alive = alive_;
        // A one-shot timer that each round sets again, so polling ends as soon as the attempt is
        // stale, the process is in front or the deadline has passed. At 0.02 s a round that is at
        // most about 50 rounds in the 1.0 s allowed.
        platform.mainLoop.scheduleTimer(kFrontPoll, false, RunLoopMode::common, [this, alive, attempt] {
            if (alive.expired()) return;
            waitForFront(attempt);
        });
        return;
    }
    // The wait ends for three reasons, and only one lets the attempt go on. A process that is in
    // front by now is accepted even if the deadline has passed.
    if (!isCurrent(*attempt) || !lightroomInFront(attempt->pid)) return attempt->finish(false);
    auto window = readMainWindow(attempt->pid);
    if (!window) return attempt->finish(false);
    attempt->window = *window;
    takePicture(attempt);
}

std::optional<SyncPreparationCover::MainWindow> SyncPreparationCover::readMainWindow(int pid) {
    AXElementRef app = Platform::current().accessibilityElements.createApplication(pid);
    if (!app) return std::nullopt;
    // The time-out belongs to the element it is set on, so the window element gets its own below.
    app->setMessagingTimeout(kReadTimeout);
    AXRead main = copyAttribute(*app, AXAttribute::mainWindow);
    if (!main.ok() || !main.value.isElement()) return std::nullopt;
    AXElementRef window = main.value.element();
    window->setMessagingTimeout(kReadTimeout);
    AXRead position = copyAttribute(*window, AXAttribute::position);
    if (!position.ok() || !position.value.point()) return std::nullopt;
    AXRead size = copyAttribute(*window, AXAttribute::size);
    if (!size.ok() || !size.value.size()) return std::nullopt;
    MainWindow result{*position.value.point(), *size.value.size()};
    // Written as a negated test so that a NaN size fails as well. Exactly 100 points is refused.
    if (!(result.size.width > 100 && result.size.height > 100)) return std::nullopt;
    if (!std::isfinite(result.origin.x) || !std::isfinite(result.origin.y)) return std::nullopt;
    // No larger than all screens together: the picture is taken at twice this size in pixels.
    const auto screens = Platform::current().windowServer.screens();
    if (screens.empty()) return std::nullopt;
    // Builds the rectangle enclosing all screens, starting from the first. A 1440 x 900 screen at
    // (0, 0) beside a 1920 x 1080 one at (1440, 0) gives limits of 3360 by 1080.
    double left = screens.front().frame.minX(), right = screens.front().frame.maxX();
    double bottom = screens.front().frame.minY(), top = screens.front().frame.maxY();
    for (const auto& screen : screens) {
        left = std::min(left, screen.frame.minX());
        right = std::max(right, screen.frame.maxX());
        bottom = std::min(bottom, screen.frame.minY());
        top = std::max(top, screen.frame.maxY());
    }
    // This also refuses an infinite size, so the pixel counts worked out from it later are
    // bounded.
    if (!(result.size.width <= right - left && result.size.height <= top - bottom)) return std::nullopt;
    return result;
}

// The distance is the difference in width plus the difference in height. For a wanted 1200 x 800,
// a window of 1200 x 780 scores 20 and one of 400 x 300 scores 1300. A tie keeps the earlier
// window, and there is no upper limit, so a sole candidate is chosen however much its size
// differs.
std::optional<ShareableWindow> SyncPreparationCover::closestWindow(const std::vector<ShareableWindow>& windows, int pid,
                                                                   Size size) {
    std::optional<ShareableWindow> chosen;
    double best = 0;
    for (const auto& window : windows) {
        if (window.ownerPID != pid || window.layer != 0) continue;
        double distance =
            std::fabs(window.frame.size.width - size.width) + std::fabs(window.frame.size.height - size.height);
        if (!chosen || distance < best) {
            chosen = window;
            best = distance;
        }
    }
    return chosen;
}

QImage SyncPreparationCover::preparePicture(const CapturedImage& picture, Size points, double devicePixelRatio) {
    const QSize pixels(static_cast<int>(std::lround(points.width * devicePixelRatio)),
                       static_cast<int>(std::lround(points.height * devicePixelRatio)));
    // The buffer must hold four bytes for every pixel claimed, or the loops below would read past
    // its end. The factors are widened before multiplying so that the product does not overflow an
    // int. The isEmpty() test also keeps the division for k from dividing by zero.
    if (picture.width <= 0 || picture.height <= 0 || pixels.isEmpty() ||
        picture.bgra.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        return QImage();
    }
    QImage image;
    // The capture is asked for at twice the window's size in points, so on a display of one or two
    // pixels a point it is a whole multiple of what is wanted: then every k-th pixel of every k-th
    // row is taken, straight into Qt's native 32-bit layout.
    const int k = picture.width / pixels.width();
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // For a window of 1000 x 700 points the capture is 2000 x 1400. A ratio of 1 wants 1000 x 700,
    // so k is 2; a ratio of 2 gives k = 1, a plain copy. A ratio of 1.5 wants 1500 x 1050, where k
    // is 1 but the sizes differ, so the general scaling is used.
    if (k >= 1 && picture.width == pixels.width() * k && picture.height == pixels.height() * k) {
        image = QImage(pixels, QImage::Format_RGB32);
        const std::uint8_t* source = picture.bgra.data();
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
        for (int y = 0; y < pixels.height(); ++y) {
            const std::uint8_t* row = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(k) * rowBytes;
            auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                std::uint32_t pixel;  // blue, green, red, alpha in memory: 0xAARRGGBB
                // Copied with memcpy because the byte buffer promises no alignment or type for a
                // 32-bit read.
                std::memcpy(&pixel, row + static_cast<std::size_t>(x) * static_cast<std::size_t>(k) * 4, 4);
                // Format_RGB32 expects its unused top byte to be 0xFF, so the captured alpha is
                // overwritten.
                target[x] = pixel | 0xFF000000u;
            }
        }
    } else {
        // This image only borrows the bytes of `picture`. Scaling and converting produce an image
        // with pixels of its own, which may outlive the capture.
        const QImage source(picture.bgra.data(), picture.width, picture.height, picture.width * 4,
                            QImage::Format_ARGB32);
        image = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
    }
#else
    // Here the bytes are read in memory order as red, green, blue, alpha. The buffer holds blue
    // first, so red and blue are swapped afterwards.
    const QImage source =
        QImage(picture.bgra.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888)
            .rgbSwapped();
    image = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
#endif
    // With the ratio set, Qt treats the image as `points` large while it keeps all its device
    // pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

// A missing permission, window or image leads to putUp() without a picture; it does not fail the
// attempt. The checks for a stale attempt are left to putUp(), which runs after all the waiting.
void SyncPreparationCover::takePicture(const std::shared_ptr<Attempt>& attempt) {
    ScreenCapture& capture = Platform::current().screenCapture;
    // Only tested, never requested: without the permission there is simply no picture.
    if (!capture.operatingSystemVersion().atLeast(14) || !capture.preflightPermission()) return putUp(attempt);
    std::weak_ptr<bool> alive = alive_;
    capture.shareableWindows(true, true, [this, alive, attempt](std::optional<std::vector<ShareableWindow>> windows) {
        if (alive.expired()) return;
        auto chosen = windows ? closestWindow(*windows, attempt->pid, attempt->window.size) : std::nullopt;
        if (!chosen) return putUp(attempt);
        CaptureConfiguration configuration;
        // Two pixels a point, whatever the display's ratio; preparePicture() then reduces this to
        // the size needed. A fraction left after doubling is cut off.
        configuration.pixelWidth = static_cast<int>(2 * attempt->window.size.width);
        configuration.pixelHeight = static_cast<int>(2 * attempt->window.size.height);
        configuration.showsCursor = false;
        configuration.ignoresShadow = true;
        Platform::current().screenCapture.captureWindow(
            chosen->windowID, configuration, [this, alive, attempt](std::optional<CapturedImage> image) {
                if (alive.expired()) return;
                if (!image) return putUp(attempt);
                // Scaling a picture of millions of pixels is no work for the main thread.
                const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
                // The worker touches only the captured image, the ratio read beforehand and the
                // attempt's window, which no longer changes. It yields a QImage, as a QPixmap
                // belongs to the GUI thread; attempt->picture is written back on the main loop.
                Platform::current().queues.global().async(
                    [this, alive, attempt, ratio, image = std::make_shared<CapturedImage>(std::move(*image))] {
                        QImage prepared = preparePicture(*image, attempt->window.size, ratio);
                        Platform::current().mainLoop.async([this, alive, attempt, prepared = std::move(prepared)] {
                            if (alive.expired()) return;
                            // A null image means the capture could not be used, and the panel then
                            // gets its plain background.
                            if (!prepared.isNull()) attempt->picture = prepared;
                            putUp(attempt);
                        });
                    });
            });
    });
}

// Builds the whole panel hidden and hands it to the caller. The child widgets belong to the panel
// or the card, so the pointer stored in `cancelButton` is valid only while the panel lives.
std::unique_ptr<QWidget> SyncPreparationCover::makePanel(const MainWindow& window, const std::optional<QImage>& picture,
                                                         QPushButton** cancelButton) {
    const QFont font = coverLabelFont();
    const QString text = QString::fromUtf8(SyncPreparationCoverLayout::kText);
    auto panel = std::make_unique<QWidget>(nullptr, PanelWindow::flags(false));
    PanelWindow::prepare(*panel);
    auto* button = new QPushButton(SyncPreparationCoverLayout::kButtonTitle);
    button->setObjectName("cancel");
    button->adjustSize();  // sized to fit first
    std::optional<double> top;
    auto screens = Platform::current().windowServer.screens();
    // The top of the first screen is the reference for turning the window's top-left y into a
    // bottom-left one.
    if (!screens.empty()) top = screens.front().frame.maxY();
    // The cover lies exactly over Lightroom's window where the session's screen shows it, and is
    // laid out at the size it shows at.
    const QRect shown = SessionScreen::windowRectFromTop(Rect(window.origin, window.size), SessionScreen::Sizing::area);
    // The layout gets the size the window shows at, not the size Accessibility reports, so the
    // card is centred in what is visible. Both measuring functions are called inside compute(),
    // while the locals they refer to still exist.
    auto frames = SyncPreparationCoverLayout::compute(
        window.origin, Size{double(shown.width()), double(shown.height())}, top, [&] { return QFontMetricsF(font).horizontalAdvance(text); },
        [&] { return static_cast<double>(button->sizeHint().width()); });

    panel->setObjectName("syncPreparationCover");
    panel->setWindowTitle(QString::fromUtf8(kTitle));
    panel->setProperty("windowLevel", kWindowLevel);
    panel->setProperty("collectionBehavior", kCollectionBehavior);
    panel->setProperty("nonActivatingPanel", true);
    panel->setProperty("hidesOnDeactivate", false);
    panel->setProperty("releasedWhenClosed", false);
    // Records the bottom-left frame as a property only; the panel is placed by setGeometry() with
    // the top-left rectangle.
    panel->setProperty("appKitFrame", QRectF(frames.panel.origin.x, frames.panel.origin.y, frames.panel.size.width,
                                             frames.panel.size.height));
    // The opaque fill is what shows when there is no picture.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.13f, 0.13f, 0.13f, 1.0f));
    panel->setPalette(palette);
    panel->setGeometry(shown);

    const double H = frames.content.size.height;
    // Qt stacks later siblings above earlier ones, so the picture, the dimming and the card must
    // be created in this order.
    if (picture && !picture->isNull()) {
        auto* view = new CoverPicture(panel.get());
        view->setObjectName("picture");
        view->setPicture(*picture);
        view->setGeometry(qtRect(frames.content, H));
        auto* dimming = new CoverDimming(panel.get());
        dimming->setObjectName("dimming");
        dimming->setGeometry(qtRect(frames.content, H));
    }
    auto* card = new CoverCard(panel.get());
    card->setObjectName("card");
    card->setProperty("appearance", "NSAppearanceNameDarkAqua");
    card->setGeometry(qtRect(frames.card, H));
    // Frames inside the card are flipped by the card's height, not by the panel's.
    const double cardHeight = frames.card.size.height;
    auto* spinner = new PreparationSpinner(card);
    spinner->setObjectName("spinner");
    spinner->setGeometry(qtRect(frames.spinner, cardHeight));
    auto* label = new QLabel(text, card);
    label->setObjectName("label");
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white;");
    // The label's line is as tall as its font needs, centred where the layout puts it.
    const QRect line = qtRect(frames.label, cardHeight);
    // Only a font taller than the line makes it grow, evenly to both sides. A hint of 25 against
    // 22 gives 3 extra: 1 above and 2 below.
    const int extra = std::max(0, label->sizeHint().height() - line.height());
    label->setGeometry(line.adjusted(0, -extra / 2, 0, extra - extra / 2));
    // The parent comes first because the geometry is in the card's coordinates. From here on the
    // card owns the button.
    button->setParent(card);
    button->setGeometry(qtRect(frames.button, cardHeight));
    if (cancelButton) *cancelButton = button;
    return panel;
}

// Tests the attempt and the front application again, since the capture may have taken a while.
// Failing here answers false before a panel is made.
void SyncPreparationCover::putUp(const std::shared_ptr<Attempt>& attempt) {
    if (!isCurrent(*attempt) || !lightroomInFront(attempt->pid)) return attempt->finish(false);
    Platform& platform = Platform::current();

    QPushButton* button = nullptr;
    auto panel = makePanel(attempt->window, attempt->picture, &button);
    // The panel has its own pixmap by now, and the attempt lives on until the settle timer fires,
    // so the large image is released early.
    attempt->picture.reset();
    QObject::connect(button, &QPushButton::clicked, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) cancelClicked();
    });
    cancelButton_ = button;
    panel_ = std::move(panel);
    // From here on the cover counts as cancellable: Cancel, the watchdog and a foreign activation
    // all reach this action through cancelStep().
    cancel_ = std::move(attempt->cancel);

    panel_->show();
    panel_->raise();
    // repaint() draws at once, where update() would wait for the event loop.
    panel_->repaint();
    OwnWindow own;
    own.frame = Rect(attempt->window.origin, attempt->window.size);
    own.level = kWindowLevel;
    own.title = kTitle;
    // The number is kept so that hide() or the destructor can remove the entry; 0 stands for none
    // registered.
    windowNumber_ = platform.windowServer.addOwnWindow(own);

    std::weak_ptr<bool> alive = alive_;
    watchdog_ = platform.mainLoop.scheduleTimer(kWatchdog, false, RunLoopMode::common, [this, alive] {
        // Acts in a task of its own, never inside the timer.
        Platform::current().mainLoop.async([this, alive] {
            if (!alive.expired()) cancelStep();
        });
    });
    const int pid = attempt->pid;
    // An activation of `pid` itself leaves the cover up; one whose application cannot be told
    // counts as foreign and cancels. The process id is read during the notification, and the
    // cancelling is put off to a later turn because it removes this very observer.
    activationObserver_ = platform.workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [this, alive, pid](const Notification& note) {
            auto app = notifiedApplication(note);
            std::optional<int> activated;
            if (app) activated = app->processIdentifier();
            Platform::current().mainLoop.async([this, alive, pid, activated] {
                if (alive.expired()) return;
                if (!activated || *activated != pid) cancelStep();
            });
        });
    panel_->repaint();

    QWidget* shown = panel_.get();
    // The raw pointer is compared before it is used, so a panel that has been replaced is never
    // dereferenced. A cover cancelled within these 40 ms has run its cancel action and still
    // answers false here.
    platform.mainLoop.scheduleTimer(kSettle, false, RunLoopMode::common, [this, alive, attempt, shown] {
        if (alive.expired()) return;
        if (!isCurrent(*attempt)) return attempt->finish(false);
        attempt->finish(panel_.get() == shown && shown->isVisible());
    });
}

// Each handle is tested and then cleared, so hide() can call this again after finishPreparation()
// has.
void SyncPreparationCover::stopCancelling() {
    if (watchdog_) {
        watchdog_->cancel();
        watchdog_.reset();
    }
    if (activationObserver_) {
        Platform::current().workspaceNotifications.removeObserver(activationObserver_);
        activationObserver_.reset();
    }
    cancel_ = nullptr;
}

void SyncPreparationCover::hide() {
    // Renewed before anything else, so an attempt still waiting is stale even when no panel is up.
    generation_ = Uuid::random();
    stopCancelling();
    if (panel_) {
        // Ordered out, not destroyed at once: hide() may run inside the panel's own button click.
        panel_->hide();
        // Destroys the panel retired before this one, so at most one hidden panel is kept.
        retired_ = std::move(panel_);
    }
    if (windowNumber_ != 0) {
        Platform::current().windowServer.removeOwnWindow(windowNumber_);
        windowNumber_ = 0;
    }
}

// The button has to be disabled too: cancelStep() hides the cover even when no action is left, so
// a click would take it down in the middle of the sync.
void SyncPreparationCover::finishPreparation() {
    stopCancelling();
    if (cancelButton_) cancelButton_->setEnabled(false);
}

void SyncPreparationCover::cancelClicked() { cancelStep(); }

void SyncPreparationCover::cancelStep() {
    // Taken out before hide(), which clears cancel_ and would lose it. The action runs last, with
    // the cover already down, so it may call show() again.
    auto action = std::move(cancel_);
    cancel_ = nullptr;
    hide();
    if (action) action();
}

void SyncPreparationCover::orderFront() {
    if (panel_) panel_->raise();
}

}  // namespace kestrune
