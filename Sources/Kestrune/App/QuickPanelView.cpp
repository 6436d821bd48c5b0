/*
 * Draws the floating widget and keeps its handle, copy button, status label and badge in step with
 * a QuickPanelModel. Changes in the observed services and in the user defaults schedule a refresh,
 * which gathers all inputs anew, builds a model and applies it only if it differs from the last
 * one. The window's mask and opacity are handled apart from that, since they depend on the window
 * the view sits in as well as on the model. Painting and badge clicks read the stored model, so
 * refresh must have set it first; the constructor ends with that call.
 */
#include "Kestrune/App/QuickPanelView.hpp"

#include "Kestrune/Setup/PluginStatusMenu.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Interface/PanelDragHandle.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsButton.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/WidgetContextMenu.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Platform/Platform.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace kestrune {
namespace {

QColor panelColour(const Color& color) { return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha); }

// The badge: a dark disc with an orange symbol; the disc is the click area.
class BadgeButton final : public QWidget {
public:
    // The owner is held by reference and must outlive the badge; here the badge is also its child
    // widget.
    BadgeButton(QuickPanelView& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}
    void setBadge(const QuickPanelModel::Badge& badge) {
        badge_ = badge;
        setToolTip(QString::fromStdString(badge.toolTip));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath disc;
        disc.addEllipse(QRectF(rect()));
        painter.fillPath(disc, QColor::fromRgbF(0.12, 0.12, 0.12, 1));
        double side = badge_.symbolPointSize;
        // Centres a square as wide as the symbol's point size: a 15 point symbol in a disc of 18
        // starts 1.5 from each edge.
        QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        SymbolIcons::paint(painter, badge_.symbol, box, panelColour(Color::systemOrange()), true);
    }
    void mousePressEvent(QMouseEvent* event) override {
        QPainterPath disc;
        disc.addEllipse(QRectF(rect()));
        // The widget is square, so the corners outside the disc are tested away. The event is
        // accepted in either case and does not go on to the view below.
        if (event->button() == Qt::LeftButton && disc.contains(event->position())) owner_.badgeClicked();
        event->accept();
    }

private:
    QuickPanelView& owner_;
    QuickPanelModel::Badge badge_;
};

// Only a stored number counts; absent, or a value of another kind, is the default.
double storedTransparency() { return UserDefaults::standard().number("widgetTransparency").value_or(0.04); }

}  // namespace

QuickPanelView::QuickPanelView(LightroomMenuService& service, TrackedEditsService& tracked, QRect body, QWidget* parent)
    : QWidget(parent), service_(service), tracked_(tracked), body_(body) {
    // Lets what lies behind the window show through the translucent background and outside the
    // rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    handle_ = new PanelDragHandle(false, true, this);
    copyButton_ = new TrackedEditsButton(tracked, SyncClickFeedback::shared(), this);
    status_ = new QLabel(this);
    status_->setFont(ViewFonts::system(QuickPanelModel::kStatusFontSize, QFont::Medium));
    // The label lies partly over the body, and clicks on it should reach what is beneath.
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new BadgeButton(*this, this);
    contextMenu_ = std::make_unique<WidgetContextMenu>(service, tracked);
    contextMenu_->install(*this);

    const double inset = QuickPanelModel::kInset;
    const double innerHeight = body.height() - 2 * inset;
    // The handle is centred vertically within the insets. For a body 56 high, 44 remain inside, so
    // the 42 high handle starts 6 + 1 = 7 below the top.
    handle_->setGeometry(static_cast<int>(body.left() + inset),
                         static_cast<int>(body.top() + inset + (innerHeight - QuickPanelModel::kHandleHeight) / 2),
                         static_cast<int>(QuickPanelModel::kHandleWidth), static_cast<int>(QuickPanelModel::kHandleHeight));
    // QRect::right() is the last column inside the rectangle, hence the + 1 here and in the sums
    // below. With a body 66 wide at x = 0, the handle covers 6 to 15, the button starts at 19 and
    // is 66 - 6 - 19 = 41 wide.
    const int buttonLeft = handle_->geometry().right() + 1 + static_cast<int>(QuickPanelModel::kSpacing);
    const int buttonWidth = body.right() + 1 - static_cast<int>(inset) - buttonLeft;
    copyButton_->setGeometry(buttonLeft, static_cast<int>(body.top() + inset + (innerHeight - 40) / 2), buttonWidth, 40);

    // The lambda captures this view, so the subscriptions must not outlive it; their handles are
    // kept in observers_.
    auto schedule = [this] { refresher_.schedule(); };
    observers_.push_back(service_.objectWillChange().subscribe(schedule));
    observers_.push_back(tracked_.objectWillChange().subscribe(schedule));
    observers_.push_back(FirstRunAutopilot::shared().objectWillChange().subscribe(schedule));
    observers_.push_back(WidgetEditingFadeController::shared().objectWillChange().subscribe(schedule));
    // Delivered on the main queue, because a refresh touches widgets.
    observers_.push_back(Platform::current().notifications.addObserver(
        kUserDefaultsDidChangeNotification, &UserDefaults::standard(), DeliveryQueue::main,
        [schedule](const Notification&) { schedule(); }));
    refresh();
}

QuickPanelView::~QuickPanelView() = default;

void QuickPanelView::refresh() {
    auto& autopilot = FirstRunAutopilot::shared();
    auto& fade = WidgetEditingFadeController::shared();
    auto& defaults = UserDefaults::standard();
    QuickPanelModel::Input input;
    input.status = service_.status;
    input.statusIsError = service_.isError;
    // Without a snapshot the issue stays unset.
    if (const auto& snapshot = autopilot.snapshot.get()) input.issue = snapshot->issue();
    input.guidance = autopilot.guidance;
    input.positionLocked = defaults.boolean("widgetPositionLocked");
    // An absent setting means dark.
    input.darkBackground = defaults.contains("widgetDarkBackground") ? defaults.boolean("widgetDarkBackground") : true;
    input.transparency = storedTransparency();
    input.faded = fade.faded;
    input.fadeTransparency = fade.configuration->transparency;
    input.reduceMotion = Platform::current().systemSettings.reduceMotion();
    auto model = QuickPanelModel::make(input);
    // The services it observes change many times a second while the widget looks the same: an
    // unchanged model is neither applied nor drawn again.
    if (applied_ && model == model_) {
        // Still needed with an equal model: the view may have been put into another window since
        // the last call, and that window lacks the mask and opacity.
        applyMask();
        applyFade();
        return;
    }
    // Until this is set the comparison above is skipped, so the first model is applied even if it
    // equals the default one.
    applied_ = true;
    model_ = std::move(model);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgbF(model_.backgroundWhite, model_.backgroundWhite, model_.backgroundWhite));
    colours.setColor(QPalette::WindowText, model_.darkScheme ? QColor(255, 255, 255) : QColor(0, 0, 0));
    setPalette(colours);
    handle_->setState(model_.handleLocked, model_.darkScheme);

    if (model_.statusLine) {
        QColor colour = model_.statusLine->error ? panelColour(Color::systemRed())
                                                 : (model_.darkScheme ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128));
        QPalette labelColours = status_->palette();
        labelColours.setColor(QPalette::WindowText, colour);
        status_->setPalette(labelColours);
        status_->setText(QString::fromStdString(model_.statusLine->text));
        // Must come before the position is worked out, which uses the label's new width and
        // height.
        status_->adjustSize();
        // Centred under the body: for a body 66 wide at x = 0 the middle is 32 + 1 = 33, and a
        // label 40 wide starts at 13.
        int x = body_.center().x() + 1 - status_->width() / 2;
        // Puts the label's lower edge kStatusOffset below the body, so a label 10 high under a
        // body 56 high covers 59 to 69.
        int y = body_.bottom() + 1 - status_->height() + static_cast<int>(QuickPanelModel::kStatusOffset);
        status_->move(x, y);
        status_->show();
    } else {
        status_->clear();
        status_->hide();
    }
    if (model_.badge) {
        // The cast holds because the constructor stores a BadgeButton in badge_.
        auto* badge = static_cast<BadgeButton*>(badge_);
        badge->setBadge(*model_.badge);
        int d = static_cast<int>(model_.badge->diameter);
        int inset = static_cast<int>(model_.badge->inset);
        // Measured from the right edge: with a body 66 wide at x = 0, a disc of 18 with inset 1
        // starts at 47, one of 15 with inset 2 at 49.
        badge->setGeometry(body_.right() + 1 - inset - d, body_.top() + inset, d, d);
        badge->show();
        // The badge overlaps the copy button's corner and must lie above it to be seen and clicked
        // there.
        badge->raise();
    } else {
        badge_->hide();
    }
    // Follows the label's layout, because the mask uses its geometry.
    applyMask();
    applyFade();
    update();
}

void QuickPanelView::applyMask() {
    auto* floating = FloatingPanel::of(this);
    // The mask belongs to the panel, so it is set only while this view is the panel's content.
    if (!floating || floating->content() != this) return;
    QRegion shape(body_);
    // Without this the part of the label below the body would be cut off. Areas outside the mask
    // neither show nor take mouse events.
    if (model_.statusLine) shape += status_->geometry();
    floating->setMask(shape);
}

void QuickPanelView::applyFade() {
    QWidget* top = window();
    // Opacity is a property of top-level windows, so it is set there and fades the view with its
    // children.
    if (!top || !top->isWindow()) return;
    double target = model_.groupOpacity;
    if (std::abs(top->windowOpacity() - target) < 1e-6) return;
    double duration = target < top->windowOpacity() ? model_.fadeOutDuration : model_.fadeInDuration;
    // A running animation would otherwise overwrite the opacity set directly below.
    if (fade_) fade_->stop();
    // Reduced motion gives a duration of 0, and a hidden window has nothing to animate.
    if (duration <= 0 || !top->isVisible()) {
        top->setWindowOpacity(target);
        return;
    }
    if (!fade_) fade_ = new QPropertyAnimation(top, "windowOpacity", this);
    // The model holds seconds and Qt takes milliseconds: 0.15 becomes 150.
    fade_->setDuration(static_cast<int>(duration * 1000));
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the present opacity lets a fade that is reversed halfway turn round without a
    // jump.
    fade_->setStartValue(top->windowOpacity());
    fade_->setEndValue(target);
    fade_->start();
}

void QuickPanelView::badgeClicked() {
    if (!model_.badge) return;
    // Plug-in badges open their own menu; the guidance badge goes on to post the connection
    // selection and then the settings request.
    if (model_.badge->pluginState) {
        PluginStatusMenu::show(*model_.badge->pluginState);
        return;
    }
    auto& center = Platform::current().notifications;
    center.post(ShellNotifications::kestruneSelectConnection);
    center.post(ShellNotifications::kestruneSettings);
}

void QuickPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(body_), QuickPanelModel::kCornerRadius, QuickPanelModel::kCornerRadius);
    painter.fillPath(shape, QColor::fromRgbF(model_.backgroundWhite, model_.backgroundWhite, model_.backgroundWhite,
                                             model_.backgroundOpacity));
    QPainterPath border;
    // A pen 1 wide reaches half a unit to each side of its path; moving the path in by 0.5 keeps
    // the border inside the body.
    border.addRoundedRect(QRectF(body_).adjusted(0.5, 0.5, -0.5, -0.5), QuickPanelModel::kCornerRadius,
                          QuickPanelModel::kCornerRadius);
    painter.strokePath(border, QPen(QColor::fromRgbF(1, 1, 1, QuickPanelModel::kBorderOpacity), 1));
}

bool QuickPanelView::event(QEvent* event) {
    // The base class handles the event first, so the handle sees the finished change of parent;
    // the base result is returned unchanged.
    bool handled = QWidget::event(event);
    // Moved into its panel: the handle applies its lock to the panel.
    if (event->type() == QEvent::ParentChange) handle_->updateLock();
    return handled;
}

}  // namespace kestrune
