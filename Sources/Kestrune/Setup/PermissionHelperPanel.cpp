/*
 * Shows a small floating card next to the System Settings window and keeps it there. show() builds
 * the panel and its view, places them and starts a repeating timer; each tick runs reposition(),
 * which finds the Settings window, picks its screen and lets frame() work out the spot. Panel and
 * view share one model: when its done flag changes, the view schedules a refresh and repaints from
 * it. Work that runs later checks a weak pointer to alive_, and showDone() also compares
 * generation_, so that it neither touches a destroyed panel nor hides a card that was shown again.
 */
#include "Kestrune/Setup/PermissionHelperPanel.hpp"

#include "Kestrune/Interface/AppIconImage.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Interface/QuietHostingView.hpp"
#include "Kestrune/Interface/ViewAppearance.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Setup/SetupDrawing.hpp"
#include "Platform/NumberRange.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune {

namespace {

// Compared as path endings, so the folder that holds the app does not matter. The leading slash
// makes the bundle name match whole: "/Old System Settings.app/…" does not pass.
constexpr const char* kSettingsExecutable = "/System Settings.app/Contents/MacOS/System Settings";
constexpr const char* kPreferencesExecutable = "/System Preferences.app/Contents/MacOS/System Preferences";

const PlistValue* field(const PlistValue::Dictionary& window, const char* key) {
    auto found = window.find(key);
    return found == window.end() ? nullptr : &found->second;
}

// A process's executable path, decoded as UTF-8 up to its first zero byte with bad bytes repaired;
// none when it cannot be read.
std::optional<std::string> executable(int pid) {
    auto bytes = Platform::current().workspace.executablePath(pid);
    if (!bytes || bytes->empty()) return std::nullopt;
    // Without a zero byte find() gives npos, and the minimum then caps the path at 4096 bytes. A
    // leading zero byte gives an empty string, which isSettingsApp() rejects.
    std::string raw = bytes->substr(0, std::min<std::size_t>(bytes->find('\0'), 4096));
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())).toStdString();
}

bool isSettingsApp(const std::string& path) { return path.ends_with(kSettingsExecutable) || path.ends_with(kPreferencesExecutable); }


void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The drag row: pressed and moved past the platform's drag distance, it drags the application
// bundle's file address, shown as the application's icon. The card itself takes no drop.
class PermissionDragRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The press only records where it began; whether it becomes a drag is decided in
        // mouseMoveEvent(). Other buttons leave the position unset, so they cannot start one.
        if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return;
        // The distance is horizontal plus vertical: 6 to the right and 4 down count as 10, enough
        // for a start distance of 10.
        if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        // Cleared before the drag runs its own event loop, so one press starts at most one drag,
        // even if the release never reaches this row.
        pressedAt_.reset();
        auto* drag = new QDrag(this);
        // QDrag takes ownership of the mime data, hence the release().
        drag->setMimeData(PermissionHelperView::dragData().release());
        const QPixmap image = PermissionHelperView::dragImage();
        drag->setPixmap(image);
        // Centres the picture under the pointer: for a 48-pixel image the hot spot is (24, 24).
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
        // Runs until the drop; nothing of the row is touched after it.
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        pressedAt_.reset();
        event->accept();
    }

private:
    std::optional<QPoint> pressedAt_;
};

}  // namespace

// Texts, row ground and row border are one ink, white in dark and black in light, at different
// strengths. Once done, the border's alpha is 0, which paintEvent() takes as no border at all.
PermissionHelperColours PermissionHelperColours::of(bool dark, bool done, const QColor& accent) {
    const QColor ink = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    PermissionHelperColours colours;
    // The regular material, opaque: without its blur, what lies behind would show through sharply.
    colours.material = dark ? QColor(40, 40, 42) : QColor(246, 246, 248);
    colours.primary = SetupDrawing::withAlpha(ink, 0.85);
    colours.secondary = SetupDrawing::withAlpha(ink, 0.55);
    colours.rowFill = SetupDrawing::withAlpha(ink, 0.07);
    colours.rowBorder = SetupDrawing::withAlpha(ink, done ? 0.0 : 0.22);
    colours.outline = SetupDrawing::withAlpha(accent, 0.5);
    return colours;
}

PermissionHelperPanel& PermissionHelperPanel::shared() {
    static SharedInstance<PermissionHelperPanel> instance;
    return instance.get([] { return std::make_shared<PermissionHelperPanel>(); });
}

PermissionHelperPanel::PermissionHelperPanel() : model_(std::make_shared<Model>()) {}

// The timer can be cancelled, but a callback queued by showDone() cannot. It holds a weak pointer
// to alive_, which expires with this object's members, and so skips hide() while still running its
// action.
PermissionHelperPanel::~PermissionHelperPanel() {
    *alive_ = false;
    if (timer_) timer_->cancel();
}

// Walks the window list and returns the first entry that passes every test: owner's executable,
// layer and size. An entry with a missing or unreadable field is skipped and does not end the
// search.
std::optional<Rect> PermissionHelperPanel::systemSettingsFrame() {
    auto& windowServer = Platform::current().windowServer;
    auto list = windowServer.onScreenWindowList();
    if (!list) return std::nullopt;
    auto screens = windowServer.screens();
    if (screens.empty()) return std::nullopt;
    const double primaryHeight = screens.front().frame.height();
    for (const auto& entry : *list) {
        const auto* window = entry.dictionaryValue();
        if (!window) continue;
        const auto* owner = field(*window, WindowListKey::ownerPID);
        const auto number = owner ? owner->numberValue() : std::nullopt;
        const auto pid = number ? truncatedInteger<std::int32_t>(*number) : std::nullopt;
        if (!pid) continue;
        auto path = executable(*pid);
        if (!path || !isSettingsApp(*path)) continue;
        const auto* layer = field(*window, WindowListKey::layer);
        const auto layerNumber = layer ? layer->numberValue() : std::nullopt;
        // Layer 0 is the level of ordinary windows; panels, menus and other raised windows of the
        // same process are passed over.
        if (!layerNumber || *layerNumber != 0) continue;
        const auto* bounds = field(*window, WindowListKey::bounds);
        const auto rect = bounds ? rectFromWindowBounds(*bounds) : std::nullopt;
        // Both limits are strict, so a window exactly 300 wide is too small. Written as a negated
        // test, it also rejects sizes that are not numbers.
        if (!rect || !(rect->width() > 300 && rect->height() > 250)) continue;
        // The list measures y downwards from the top of the primary screen, while the result
        // measures upwards from its bottom. With a primary height of 900, a window from y 100 to
        // 700 gets its lower edge at 900 - 700 = 200.
        return Rect(rect->minX(), primaryHeight - rect->maxY(), rect->width(), rect->height());
    }
    return std::nullopt;
}

// Picks a place by the room available, then clamps it to the screen. Coordinates start at the
// bottom left, so minY is a lower edge.
Rect PermissionHelperPanel::frame(Size card, const std::optional<Rect>& settings, const Rect& screen) {
    const double w = card.width;
    const double h = card.height;
    double x = 0;
    double y = 0;
    if (!settings) {
        // No Settings window: the lower right of the screen.
        x = screen.maxX() - w - 24;
        y = screen.minY() + 48;
    } else if (settings->width() >= 560 && settings->height() >= 420) {
        // A large Settings window takes the card inside its own lower left corner, 12 in from both
        // edges.
        x = settings->minX() + 12;
        y = settings->minY() + 12;
    } else if (settings->maxX() + 12 + w <= screen.maxX() - 12) {
        // A smaller window gets the card on its right if that leaves 12 free at the screen edge.
        // With Settings from x 100 to 600 on a screen 1440 wide, 600 + 12 + 248 = 860 is within
        // 1428, so x is 612.
        x = settings->maxX() + 12;
        y = settings->midY() - h / 2;
    } else if (settings->minX() - 12 - w >= screen.minX() + 12) {
        // No room on the right, but enough on the left.
        x = settings->minX() - 12 - w;
        y = settings->midY() - h / 2;
    } else {
        // Neither side has room, so the card overlaps the window's lower right corner.
        x = settings->maxX() - w - 20;
        y = settings->minY() + 20;
    }
    // The right and top limits are applied last and so win on a screen too small for both margins,
    // for instance one narrower than 248 + 24 = 272.
    if (x <= screen.minX() + 12) x = screen.minX() + 12;
    if (x > screen.maxX() - w - 12) x = screen.maxX() - w - 12;
    if (y <= screen.minY() + 12) y = screen.minY() + 12;
    if (y > screen.maxY() - h - 12) y = screen.maxY() - h - 12;
    return Rect(x, y, w, h);
}

void PermissionHelperPanel::show() {
    // Makes a pending showDone() callback see a different generation, so it leaves this card up.
    ++generation_;
    model_->done = false;
    if (!panel_) {
        PanelSettings settings;
        settings.title = "Kestrune";
        settings.level = kLevel;
        settings.collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::fullScreenAuxiliary;
        settings.floating = true;
        settings.hidesOnDeactivate = false;
        settings.releasedWhenClosed = false;
        settings.opaque = false;
        settings.hasShadow = true;
        // The card takes clicks; Accessibility reads and hit tests pass through its quiet host.
        panel_ = std::make_unique<FloatingPanel>(Rect(0, 0, kWidth, kHeight), settings);
        // The view keeps a reference to the model; model_ is declared before panel_ and is
        // therefore destroyed after it.
        view_ = new PermissionHelperView(*model_);
        panel_->setContent(new QuietHostingView(view_));
    }
    // Done at once instead of waiting for the scheduled refresh, so the card fades in with the
    // reset texts and the current appearance.
    view_->refresh();
    // Placed before it is ordered front; a new panel would otherwise first appear at the origin.
    reposition();
    // An earlier fade must not go on driving the alpha beside the new one. The guarded pointer is
    // null if that animation object has been deleted.
    if (fade_) fade_->stop();
    fade_ = panel_->orderFrontFadingIn(kFadeIn);
    if (timer_) timer_->cancel();
    std::weak_ptr<bool> alive = alive_;
    timer_ = Platform::current().mainLoop.scheduleTimer(kFollowInterval, true, RunLoopMode::defaultMode, [this, alive] {
        if (!alive.expired()) reposition();
    });
}

void PermissionHelperPanel::hide() {
    if (timer_) timer_->cancel();
    timer_.reset();
    if (!panel_) return;
    panel_->panel()->orderOut();
    // view_ does not own the view, so it is cleared together with the panel to leave no dangling
    // pointer.
    view_ = nullptr;
    panel_.reset();
}

// The action runs in every case; only the hiding depends on the generation. If this is called at
// generation 3 and show() raises it to 4 within the 1.3 s, the card stays and `then` still runs.
void PermissionHelperPanel::showDone(std::function<void()> then) {
    if (!panel_) {
        if (then) then();
        return;
    }
    model_->done = true;
    const std::uint64_t generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    Platform::current().mainLoop.asyncAfter(kConfirmation, [this, alive, generation, then = std::move(then)] {
        if (!alive.expired() && generation == generation_) hide();
        if (then) then();
    });
}

void PermissionHelperPanel::reposition() {
    if (!panel_) return;
    auto& windowServer = Platform::current().windowServer;
    const auto settings = systemSettingsFrame();
    std::optional<Rect> visible;
    if (settings) {
        for (const auto& screen : windowServer.screens()) {
            // The first screen that the Settings window overlaps at all is taken, even if most of
            // the window lies on another. The overlap is tested with the full frame, the card
            // placed within the visible one.
            if (!screen.frame.intersection(*settings).isEmpty()) {
                visible = screen.visibleFrame;
                break;
            }
        }
    }
    if (!visible) {
        auto main = windowServer.mainScreen();
        visible = main ? main->visibleFrame : Rect(0, 0, 1440, 900);
    }
    const Rect target = frame(Size{kWidth, kHeight}, settings, *visible);
    auto& panel = *panel_->panel();
    // Most timer ticks find nothing moved; returning here spares the panel needless updates and
    // keeps frameChanges_ a count of real changes.
    if (panel.frame() == target) return;
    ++frameChanges_;
    panel.setContentSize(target.size);
    panel.setFrameOrigin(target.origin);
}

PermissionHelperView::PermissionHelperView(PermissionHelperPanel::Model& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    // Leaves the corners outside the rounded card see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(static_cast<int>(PermissionHelperPanel::kWidth), static_cast<int>(PermissionHelperPanel::kHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    symbol_ = new SymbolView("arrow.right.circle.fill", 17, SetupDrawing::accent(), true, this);
    title_ = new QLabel(this);
    title_->setFont(ViewFonts::system(14, QFont::DemiBold));
    // A title wider than the card goes on to a second line rather than widening the card.
    title_->setWordWrap(true);
    titleRow->addWidget(symbol_);
    titleRow->addWidget(title_, 1);
    layout->addLayout(titleRow);

    hint_ = new QLabel(QString::fromUtf8(kHint), this);
    hint_->setFont(ViewFonts::system(11.5));
    hint_->setWordWrap(true);
    layout->addWidget(hint_);

    dragRow_ = new PermissionDragRow(this);
    dragRow_->setAccessibleName("Kestrune");
    dragRow_->setAccessibleDescription(QString::fromUtf8(kHint));
    auto* row = new QHBoxLayout(dragRow_);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(9);
    icon_ = new AppIconImage(dragRow_);
    icon_->setFixedSize(kIconSide, kIconSide);
    name_ = new QLabel("Kestrune", dragRow_);
    name_->setFont(ViewFonts::system(12.5, QFont::Medium));
    trailing_ = new SymbolView("hand.draw", 13, QColor(0, 0, 0, 140), false, dragRow_);
    row->addWidget(icon_);
    row->addWidget(name_);
    row->addStretch(1);
    row->addWidget(trailing_);
    layout->addWidget(dragRow_);
    layout->addStretch(1);

    // Subscribed once the child widgets exist, since refresh() uses them all. changes_ is declared
    // after refresher_, so the subscription ends before the refresher is destroyed.
    changes_ = model_.objectWillChange().subscribe([this] { refresher_.schedule(); });
    refresh();
}

PermissionHelperView::~PermissionHelperView() = default;

void PermissionHelperView::refresh() {
    const bool done = model_.done;
    const auto colours = PermissionHelperColours::of(showsDarkAppearance(), done, SetupDrawing::accent());
    symbol_->setSymbol(done ? "checkmark.circle.fill" : "arrow.right.circle.fill", SetupDrawing::accent());
    title_->setText(QString::fromUtf8(done ? "Done. Back to Kestrune\u2026" : "Switch Kestrune on"));
    setTextColour(title_, colours.primary);
    setTextColour(hint_, colours.secondary);
    setTextColour(name_, colours.primary);
    // A hidden hint takes no space in the layout, so the drag row moves up; paintEvent() follows
    // because it reads the row's geometry each time.
    hint_->setVisible(!done);
    trailing_->setSymbol(done ? "checkmark" : "hand.draw", colours.secondary);
    dragRow_->setCursor(done ? Qt::ArrowCursor : Qt::OpenHandCursor);
    // The card and the row's border are painted by this widget itself, so changing the children
    // alone would not redraw them.
    update();
}

std::unique_ptr<QMimeData> PermissionHelperView::dragData() {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(Platform::current().mainBundle.bundlePath().string()))});
    return data;
}

QPixmap PermissionHelperView::dragImage() {
    QPixmap image(kDragImageSide, kDragImageSide);
    // A new pixmap's contents are undefined until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AppIconImage::draw(painter, QRectF(image.rect()), AppIconImage::picture(), QColor(128, 128, 128));
    painter.end();
    return image;
}

void PermissionHelperView::paintEvent(QPaintEvent*) {
    const bool done = model_.done;
    const auto colours = PermissionHelperColours::of(showsDarkAppearance(), done, SetupDrawing::accent());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5-wide outline is centred on its path, so an inset of half that keeps the whole stroke
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(colours.outline, 1.5));
    painter.setBrush(colours.material);
    painter.drawRoundedRect(card, 14, 14);
    // The drag row's ground and, while the user is still to act, its dashed border.
    const QRectF row = QRectF(dragRow_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.rowFill);
    painter.drawRoundedRect(row, 9, 9);
    if (colours.rowBorder.alpha() > 0) {
        QPen dashed(colours.rowBorder, 1);
        // Dash lengths are in pen widths: with a pen of 1, 4 drawn and 3 left free.
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(row, 9, 9);
    }
}

}  // namespace kestrune
