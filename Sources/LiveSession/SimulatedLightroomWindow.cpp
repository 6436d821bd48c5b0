/*
 * Shows a simulated Lightroom session as a Qt window: a scaled drawing of Lightroom's screen, a
 * menu bar rebuilt from its elements and a side strip of session state. Input over the drawing is
 * turned into session events in screen coordinates and injected into the session's event stream;
 * menu clicks press the matching accessibility element instead. Nothing is redrawn directly in
 * response to input. A repeating timer calls refresh(), which compares a hash of the shown state
 * with the last one and repaints on a difference. A delivery observer records what Lightroom
 * received in a log shared with the strip.
 */
#include "LiveSession/SimulatedLightroomWindow.hpp"

#include "LiveSession/AccessibilitySwitch.hpp"
#include "LiveSession/LightroomPicture.hpp"
#include "Kestrune/Interface/LocalEventBridge.hpp"
#include "Kestrune/Interface/MenuKeyEquivalent.hpp"
#include "Kestrune/Interface/QtPlainTitle.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Platform/SessionScreen.hpp"
#include "LiveSession/LightroomViewSupport.hpp"
#include "LiveSession/LightroomWindowInput.hpp"
#include "LiveSession/LiveLightroomPlugin.hpp"
#include "Platform/Logger.hpp"
#include "Simulator/SimulatedMac.hpp"
#include "Simulator/SimulatedProcessorTime.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

namespace kestrune {
namespace {

// The window level from which an application's screen-wide panel that lets clicks through is the
// panel of a hold correction (the levels of ordinary floating panels lie far below).
constexpr int kHoldPanelLevel = 1000;

// Whether Kestrune is frontmost only to hold the pointer for a correction: active behind its hold
// panel, relaying every key to Lightroom, for which Lightroom counts as frontmost all the same.
bool holdingThePointer(SimulatedMac& mac) {
    // Process identifiers are compared rather than the application objects. With no frontmost or
    // no own application the answer is no, so the strip then shows the plain frontmost name.
    auto front = mac.session().frontmostApplication();
    auto own = mac.session().currentApplication();
    if (!front || !own || front->processIdentifier() != own->processIdentifier()) return false;
    for (const auto& window : mac.windowServer().ownWindows()) {
        // The four conditions must hold for one and the same window: a visible panel that takes
        // clicks, or one that lets them through at a lower level, does not count as a hold.
        if (window.visible && window.panel && window.ignoresMouseEvents && window.level >= kHoldPanelLevel) return true;
    }
    return false;
}

// Text is taken first, then a number rounded to two decimals, written without decimals when the
// rounded value is whole: 0.456 gives "0.46", 1.5 gives "1.50" and 2.999 gives "3". A missing
// value, or one that is neither text nor number, gives an empty string, which callers treat as
// nothing to show.
std::string valueText(const std::optional<AXValue>& value) {
    if (!value) return {};
    if (auto text = value->string()) return *text;
    if (auto number = value->number()) {
        double rounded = std::round(*number * 100) / 100;
        QString shown = QString::number(rounded, 'f', rounded == std::floor(rounded) ? 0 : 2);
        return shown.toStdString();
    }
    return {};
}

QRectF rectOf(const Rect& frame) { return QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()); }

// The returned pointer leads into a buffer kept per thread and overwritten by the next call on
// that thread. Copy the marks, as describe() does by appending them to a string, before calling
// again; two calls in one expression would both show the later marks.
const char* modifierMarks(std::uint64_t flags) {
    static thread_local std::string marks;
    marks.clear();
    if (flags & SessionEventFlags::control) marks += "\u2303";
    if (flags & SessionEventFlags::option) marks += "\u2325";
    if (flags & SessionEventFlags::shift) marks += "\u21E7";
    if (flags & SessionEventFlags::command) marks += "\u2318";
    return marks.c_str();
}

}  // namespace

// The record of delivered events, owned by the window through a shared pointer and reached by the
// delivery observer through a weak one. The mutex guards both fields. The total goes on counting
// after old lines are dropped, so signature() notices a new event even when the kept lines look
// the same as before.
struct SimulatedLightroomWindow::Received {
    std::mutex mutex;
    std::deque<std::string> lines;  // newest first
    std::size_t total = 0;
};

// The drawing of Lightroom's main window, in the simulated screen's coordinates scaled to the
// widget; it hands every input event to the window.
class SimulatedLightroomWindow::Canvas : public QWidget {
public:
    // Events that pass the key repeat filter come back through the callback and are injected by
    // the window like the mouse's. The eight prepared pictures are reused in turn for longer
    // catalogs: photo 8 shows the same original as photo 0.
    Canvas(SimulatedLightroomWindow& owner, SimulatedMac& mac, RunLoop& loop)
        : owner_(owner), mac_(mac), repeats_(loop, [this](const SessionEvent& event) { owner_.inject(event); }) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(480, 300);
        resize(960, 600);
        for (std::size_t number = 0; number < 8; ++number) originals_.push_back(LightroomPicture::original(int(number)));
    }

    Rect frame() const { return mac_.lightroom().mainWindowFrame(); }
    // The smaller of the two ratios, so that Lightroom's whole frame fits the widget without
    // distortion: a 960 by 600 canvas over a 1440 by 1000 frame gives min(0.667, 0.6) = 0.6,
    // leaving the right part of the canvas empty. Sizes below 1 count as 1, which avoids a
    // division by zero for an empty frame.
    double scale() const {
        const Rect area = frame();
        return std::min(width() / std::max(1.0, area.width()), height() / std::max(1.0, area.height()));
    }
    // The inverse of toCanvas(), and both must match the transform set up in draw(), or clicks
    // land beside what is drawn. With the frame starting at (0, 25) and a scale of 0.5, canvas
    // point (100, 50) is screen point (200, 125).
    Point toScreen(QPointF at) const {
        const double s = scale();
        return Point{frame().minX() + at.x() / s, frame().minY() + at.y() / s};
    }
    QPointF toCanvas(Point at) const {
        const double s = scale();
        return QPointF((at.x - frame().minX()) * s, (at.y - frame().minY()) * s);
    }
    void draw(QPainter& painter);

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        draw(painter);
    }
    bool focusNextPrevChild(bool) override { return false; }  // Tab belongs to Lightroom
    void keyPressEvent(QKeyEvent* event) override { key(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { key(*event); }
    void mousePressEvent(QMouseEvent* event) override { mouse(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { mouse(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mouse(*event); }
    void wheelEvent(QWheelEvent* event) override {
        // The key filter is flushed before any other input is injected, here and in the mouse and
        // leave handlers, so that a key it may still hold back does not reach the stream after
        // input that followed it.
        repeats_.flush();
        const int lines = LightroomWindowInput::wheelLines(event->angleDelta().y(), wheelPending_);
        if (auto session = LightroomWindowInput::wheel(lines, event->modifiers(), toScreen(event->position()))) {
            owner_.inject(*session);
        }
        event->accept();
    }

private:
    // Key events go through the repeat filter with their scan code and timestamp; other events
    // made from a key, such as a change of modifiers, bypass it and therefore flush it first to
    // keep the order. The Qt event is accepted even when no session event comes of it, so it does
    // not travel on to the parent widgets.
    void key(QKeyEvent& event) {
        if (auto session = LightroomWindowInput::key(event)) {
            if (SessionEventType::isKey(session->type())) {
                repeats_.key({*session, event.nativeScanCode(), event.timestamp()});
            } else {
                repeats_.flush();
                owner_.inject(*session);
            }
        }
        event.accept();
    }
    // The pointer left the drawing: the session sees it move on to where it is now, outside
    // Lightroom's window (over the menu bar or past the screen's edge) or over a window above it.
    void leaveEvent(QEvent*) override {
        repeats_.flush();
        // The position is asked of the cursor and mapped into the canvas, so it can lie outside
        // the widget's bounds; toScreen() simply carries on past the frame's edges.
        const Point screen = toScreen(QPointF(mapFromGlobal(QCursor::pos())));
        const Point motion = last_ ? Point{screen.x - last_->x, screen.y - last_->y} : Point{};
        if (auto session = LightroomWindowInput::mouse(QEvent::MouseMove, Qt::NoButton, QGuiApplication::mouseButtons(),
                                                       QGuiApplication::keyboardModifiers(), screen, motion)) {
            owner_.inject(*session);
        }
        // Forgetting the last position makes the next event over the canvas start with no motion
        // instead of a jump from where the pointer left. The unfinished part of a wheel turn is
        // dropped as well, so it does not add to a later scroll.
        last_.reset();
        wheelPending_ = 0;
    }
    void mouse(QMouseEvent& event) {
        repeats_.flush();
        // The motion since the mouse's previous event over the canvas (none on entering it).
        const Point screen = toScreen(event.position());
        const Point motion = last_ ? Point{screen.x - last_->x, screen.y - last_->y} : Point{};
        // Stored after the motion is worked out and even when no session event results, so the
        // next motion counts from here: from (100, 100) to (104, 97) is (4, -3).
        last_ = screen;
        auto session = LightroomWindowInput::mouse(event.type(), event.button(), event.buttons(), event.modifiers(),
                                                   screen, motion);
        if (session) owner_.inject(*session);
        event.accept();
    }
    void drawPhoto(QPainter& painter, const QRectF& area);
    void drawNode(QPainter& painter, const SimulatedAXNode& node, int depth);
    void drawChrome(QPainter& painter);

    SimulatedLightroomWindow& owner_;
    SimulatedMac& mac_;
    std::vector<QImage> originals_;
    // The pointer's last position over the canvas, in screen coordinates; empty before the first
    // event and after the pointer has left.
    std::optional<Point> last_;
    int wheelPending_ = 0;  // a turn of the wheel short of a whole line
    KeyRepeatFilter repeats_;
};

// Paints the whole canvas, both for paintEvent() and for drawCanvas() with a painter on an image,
// so it must not depend on running inside a paint event. It fills the full widget first, which
// also covers the margin left over beside or below the scaled frame.
void SimulatedLightroomWindow::Canvas::draw(QPainter& painter) {
    painter.fillRect(QRect(0, 0, width(), height()), QColor(28, 28, 28));
    auto& lightroom = mac_.lightroom();
    auto app = lightroom.applicationNode();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = scale();
    painter.save();
    // Scale is set before translate because Qt applies the last transform to a point first: a
    // point is moved by the frame's origin and then scaled, as in toCanvas(). From here on the
    // drawing works in screen coordinates.
    painter.scale(s, s);
    painter.translate(-frame().minX(), -frame().minY());
    painter.setFont(ViewFonts::system(13));
    if (!app) {
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(rectOf(frame()), Qt::AlignCenter, "Lightroom Classic is not running");
        painter.restore();
        return;
    }
    painter.fillRect(rectOf(frame()), QColor(45, 45, 45));
    drawChrome(painter);
    // Back to front: the windows Lightroom opened last come first among its children.
    auto children = app->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto& child = *it;
        if (child->role() != AXRole::window) continue;
        // A window that states nothing about being minimized, or states it as something other than
        // a boolean, counts as open and is drawn.
        if (child->storedValue(AXAttribute::minimized).value_or(AXValue(false)).boolean().value_or(false)) continue;
        drawNode(painter, *child, 0);
    }
    painter.restore();
}

// Paints the parts taken from Lightroom's state directly rather than from its elements: title,
// module names, left panel, tool and filmstrip. It runs before the windows, whose elements then
// lie on top. Since these parts are not reached by the walk over the elements, signature() hashes
// their state separately; a new item drawn here needs its state added there to show its changes.
void SimulatedLightroomWindow::Canvas::drawChrome(QPainter& painter) {
    auto& lightroom = mac_.lightroom();
    const Rect area = frame();
    const double top = area.minY();
    // Title, module picker and the left panel.
    painter.setPen(QColor(170, 170, 170));
    painter.drawText(QRectF(area.minX() + 10, top + 4, 600, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(lightroom.catalogWindowTitle()));
    auto& filmstrip = lightroom.filmstrip();
    for (std::size_t module = 0; module < std::size(SimulatedLightroomFilmstrip::kModules); ++module) {
        const char* name = SimulatedLightroomFilmstrip::kModules[module];
        const bool current = lightroom.module() == name;
        painter.save();
        painter.setFont(ViewFonts::system(18, current ? QFont::Bold : QFont::Normal));
        painter.setPen(current ? QColor(240, 240, 240) : QColor(120, 120, 120));
        QString title = QString::fromUtf8(name);
        title[0] = title[0].toUpper();
        painter.drawText(rectOf(filmstrip.moduleFrame(module)), Qt::AlignCenter, title);
        painter.restore();
    }
    painter.fillRect(QRectF(area.minX(), top + 40, 260, area.height() - 40), QColor(38, 38, 38));
    if (!lightroom.tool().empty()) {
        painter.setPen(QColor(200, 200, 120));
        painter.drawText(QRectF(area.minX() + 10, top + 50, 240, 20), Qt::AlignLeft,
                         "Tool: " + QString::fromStdString(lightroom.tool()));
    }
    if (lightroom.module() == "library") {
        painter.setPen(QColor(200, 200, 120));
        painter.drawText(QRectF(area.minX() + 10, top + 72, 240, 20), Qt::AlignLeft,
                         lightroom.libraryView() == "loupe" ? QString("Loupe view") : QString("Grid view"));
    }

    // The filmstrip: one cell per photo, the selected ones lit, the current one framed.
    auto& develop = lightroom.develop();
    const Rect strip = filmstrip.stripFrame();
    painter.fillRect(rectOf(strip), QColor(22, 22, 22));
    for (std::size_t index = 0; index < develop.photos().size(); ++index) {
        const QRectF cell = rectOf(filmstrip.cellFrame(index));
        // Painted before the thumbnail and a little larger than the cell, so that a lit edge of 4
        // units at the sides and 3 above and below remains visible around the picture.
        if (filmstrip.isSelected(index)) painter.fillRect(cell.adjusted(-4, -3, 4, 3), QColor(110, 110, 110));
        const auto& photo = develop.photos()[index];
        QImage thumb = LightroomPicture::developed(originals_[index % originals_.size()], photo.exposure,
                                                   photo.temperature, photo.tint);
        painter.drawImage(cell, thumb);
        if (photo.rating > 0) {
            // The stars on a dark band at the foot of the thumbnail.
            const QRectF band(cell.left(), cell.bottom() - 13, cell.width(), 13);
            painter.fillRect(band, QColor(0, 0, 0, 170));
            painter.save();
            painter.setFont(ViewFonts::resized(painter.font(), 11));
            painter.setPen(QColor(250, 210, 60));
            painter.drawText(band, Qt::AlignCenter, QString(photo.rating, QChar(0x2605)));
            painter.restore();
        }
        if (index == develop.index()) {
            painter.setPen(QPen(QColor(240, 240, 240), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell);
        }
    }
    const double stripTop = strip.minY();
    painter.setPen(QColor(170, 170, 170));
    painter.drawText(QRectF(area.maxX() - 300 - 200, stripTop + 5, 190, 40), Qt::AlignRight | Qt::AlignVCenter,
                     QString("%1 of %2 selected").arg(lightroom.selectedPhotos()).arg(develop.photos().size()));
}

// Draws the current photo as large as the area allows at its own proportions: a 3:2 picture in a
// 900 by 900 area becomes 900 by 600. The origin moves to the area's centre before the rotation,
// so the picture turns about its middle. The size is not reduced for the angle, and corners that
// turn out of the area are cut by the clip.
void SimulatedLightroomWindow::Canvas::drawPhoto(QPainter& painter, const QRectF& area) {
    auto& develop = mac_.lightroom().develop();
    if (develop.photos().empty()) return;
    const auto& photo = develop.current();
    QImage picture = LightroomPicture::developed(originals_[develop.index() % originals_.size()], photo.exposure,
                                                 photo.temperature, photo.tint);
    QSizeF size = QSizeF(picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
    painter.save();
    painter.setClipRect(area);
    painter.translate(area.center());
    painter.rotate(photo.angle);
    painter.drawImage(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), picture);
    painter.restore();
}

// Draws an element and then its children, so that children lie over their parent. Depth is 0 for a
// window directly below the application and grows by one per level. Attributes that are missing or
// of another type fall back to defaults, so an incomplete element still draws.
void SimulatedLightroomWindow::Canvas::drawNode(QPainter& painter, const SimulatedAXNode& node, int depth) {
    const std::string role = node.role();
    if (role == AXRole::menuBar || role == AXRole::menu) return;
    // Dialogs and sheets are windows of their own above this one.
    if (SimulatedLightroomDialog::isDialog(node)) return;
    auto frame = node.frame();
    const bool enabled = LightroomViewSupport::isEnabled(node);
    const QColor ink = enabled ? QColor(220, 220, 220) : QColor(110, 110, 110);
    if (frame) {
        const QRectF box = rectOf(*frame);
        const QString title = QString::fromStdString(valueText(node.storedValue(AXAttribute::title)));
        const QString value = QString::fromStdString(valueText(node.storedValue(AXAttribute::value)));
        if (role == AXRole::window) {
            // The standard window at the top level gets no background or title here, because
            // draw() and drawChrome() have already painted both and a fill would cover them. The
            // first test makes sure the subrole is a string before the second one dereferences it.
            const bool main = depth == 0 && node.storedValue(AXAttribute::subrole).value_or(AXValue()).string() &&
                              *node.storedValue(AXAttribute::subrole)->string() == AXSubrole::standardWindow;
            if (!main) {
                painter.fillRect(box, QColor(52, 52, 52));
                painter.setPen(QColor(90, 90, 90));
                painter.drawRect(box);
                if (!title.isEmpty()) {
                    painter.fillRect(QRectF(box.x(), box.y(), box.width(), 24), QColor(64, 64, 64));
                    painter.setPen(QColor(230, 230, 230));
                    painter.drawText(QRectF(box.x(), box.y(), box.width(), 24), Qt::AlignCenter, title);
                }
            }
        } else if (role == AXRole::image) {
            drawPhoto(painter, box);
        } else if (role == AXRole::staticText) {
            painter.setPen(ink);
            // A tab separates a label from what follows it, and the tab itself is replaced by
            // three spaces: "Exposure", a tab and "0.50" show as "Exposure   0.50". Text without a
            // tab is shown as it is.
            QString shown = value.section('\t', 0, 0) + (value.contains('\t') ? "   " + value.section('\t', 1) : "");
            if (box.height() >= 2 * painter.fontMetrics().lineSpacing()) {
                // A caption of several lines wraps within its frame.
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown);
            } else {
                shown = painter.fontMetrics().elidedText(shown, Qt::ElideRight, int(box.width()));
                // A frame too narrow for one letter shows nothing rather than a lone "…".
                if (shown != QString(QChar(0x2026))) painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
            }
        } else if (role == AXRole::slider) {
            double minimum = node.storedValue("AXMinValue").value_or(AXValue(-100.0)).number().value_or(-100);
            double maximum = node.storedValue("AXMaxValue").value_or(AXValue(100.0)).number().value_or(100);
            double current = node.storedValue(AXAttribute::value).value_or(AXValue(0.0)).number().value_or(0);
            // The knob's position as a share of the range, held within 0 and 1: in a range of -5
            // to 5 a value of 2.5 gives 0.75. Where the maximum is not above the minimum the knob
            // sits in the middle, which also avoids dividing by zero.
            double share = maximum > minimum ? std::clamp((current - minimum) / (maximum - minimum), 0.0, 1.0) : 0.5;
            const double y = box.center().y();
            painter.setPen(QPen(QColor(100, 100, 100), 2));
            painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            // The knob travels within the slider's frame.
            const double knob = std::min(5.0, box.height() / 2);
            // The knob's centre stays one radius inside both ends: a 110 wide frame with a radius
            // of 5 leaves 100 of travel, so a share of 0.75 puts the centre 80 from the left edge.
            painter.drawEllipse(QPointF(box.left() + knob + share * (box.width() - 2 * knob), y), knob, knob);
        } else if (role == AXRole::textField || role == AXRole::textArea || role == AXRole::comboBox ||
                   role == "AXPopUpButton") {
            painter.setPen(QColor(90, 90, 90));
            painter.setBrush(QColor(34, 34, 34));
            painter.drawRect(box);
            painter.setPen(ink);
            painter.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, value);
        } else if (role == AXRole::button) {
            painter.setPen(QColor(100, 100, 100));
            painter.setBrush(QColor(70, 70, 70));
            painter.drawRoundedRect(box, 4, 4);
            painter.setPen(ink);
            // At the window's size, as Lightroom's buttons are wide enough for their titles; a
            // title wider than its button is cut short rather than drawn over its edge.
            const QRectF inner = box.adjusted(3, 0, -3, 0);
            painter.drawText(inner, Qt::AlignCenter, painter.fontMetrics().elidedText(title, Qt::ElideRight, int(inner.width())));
        } else if (role == AXRole::checkBox) {
            // Any number other than 0 shows as checked; a missing value or one that is not a
            // number shows as unchecked.
            const bool on = node.storedValue(AXAttribute::value).value_or(AXValue(0)).number().value_or(0) != 0;
            QRectF mark(box.x(), box.center().y() - 7, 14, 14);
            painter.setPen(ink);
            painter.setBrush(on ? QColor(90, 150, 230) : QColor(34, 34, 34));
            painter.drawRect(mark);
            // The title starts 20 units in, clear of the mark, and may run up to 200 units past
            // the element's right edge, so a frame that is hardly wider than the mark still shows
            // its title.
            painter.drawText(box.adjusted(20, 0, 200, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
        } else if (role == "AXRow") {
            if (node.storedValue(AXAttribute::selected).value_or(AXValue(false)).boolean().value_or(false)) {
                painter.fillRect(box, QColor(60, 90, 140));
            }
        }
    }
    // An element without a frame is not drawn, nor is anything below it.
    if (!frame && role != AXRole::window) return;
    // A scroll area shows what lies within its frame.
    const bool clips = frame && role == AXRole::scrollArea;
    // The painter is saved around the children and restored after them, so the clip ends with this
    // scroll area and its siblings draw freely. Intersecting with the clip in force keeps a scroll
    // area inside another one from drawing outside the outer one.
    if (clips) {
        painter.save();
        painter.setClipRect(rectOf(*frame), Qt::IntersectClip);
    }
    for (const auto& child : node.children()) drawNode(painter, *child, depth + 1);
    if (clips) painter.restore();
}

// Sets the session's screen, builds the widgets, attaches the observer, and only then fills the
// strip and menus, takes the first signature and starts the timer. The order matters: refresh()
// and its helpers use the widgets without checking that they exist, and a signature taken after
// the first fill spares a repaint at the first tick when nothing has changed.
SimulatedLightroomWindow::SimulatedLightroomWindow(SimulatedMac& mac, RunLoop& loop)
    : mac_(mac), log_(std::make_shared<Received>()) {
    setWindowTitle(kTitle);
    // Keys typed here belong to the simulated Lightroom, not to this application's local monitors.
    setProperty(LocalEventBridge::kOtherApplicationProperty, true);
    // The session's screen is what the window shows: the menu bar and, filling the rest of the
    // screen, Lightroom's main window. Windows placed by the screen's visible frame (the widget at
    // its right edge, windows centred on it) then come up over the drawing, where they would be on
    // a Mac whose screen Lightroom fills, rather than over the side strip or outside the drawing.
    const Rect lightroomFrame = mac_.lightroom().mainWindowFrame();
    const Rect screen(0, 0, lightroomFrame.maxX(), lightroomFrame.maxY());
    mac_.windowServer().setScreens({ScreenInfo{
        screen, Rect(0, 0, screen.width(), screen.height() - SimulatedWindowServer::kMenuBarHeight), 1, screen}});
    canvas_ = new Canvas(*this, mac, loop);
    auto* strip = stripArea_ = new QWidget(this);
    strip->setFixedWidth(280);
    auto* column = strip_ = new QVBoxLayout(strip);
    frontmost_ = new QLabel(strip);
    frontmost_->setWordWrap(true);
    // Flipping the switch refreshes at once, so the hint below it follows without waiting for the
    // next tick.
    trusted_ = new AccessibilitySwitch(mac_.session(), [this] { refresh(); }, strip);
    trustHint_ = new QLabel(QString::fromUtf8("Kestrune asks for the Accessibility permission. This session has no "
                                              "System Settings window: grant it with the switch above, or drag "
                                              "Kestrune's icon from its guide onto the switch."),
                            strip);
    trustHint_->setWordWrap(true);
    trustHint_->setStyleSheet(
        "QLabel { background: rgba(255, 149, 0, 40); border: 1px solid rgb(255, 149, 0); border-radius: 4px; padding: 4px; }");
    trustHint_->hide();
    opened_ = new QLabel(strip);
    opened_->setWordWrap(true);
    opened_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    opened_->hide();
    beeped_ = new QLabel(strip);
    beeped_->setWordWrap(true);
    beeped_->hide();
    received_ = new QListWidget(strip);
    // The list takes no focus, so a click on it does not take the keyboard away from the canvas,
    // where typed keys become session events.
    received_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(frontmost_);
    column->addWidget(trusted_);
    column->addWidget(trustHint_);
    column->addWidget(opened_);
    column->addWidget(beeped_);
    column->addWidget(new QLabel("Events Lightroom received:", strip));
    column->addWidget(received_, 1);
    setFocusProxy(canvas_);
    canvas_->setFocus();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    // Without this, Qt on macOS would move the menus to the system's menu bar at the top of the
    // real screen, away from the drawing they belong to.
    menuBar_->setNativeMenuBar(false);
    row->setMenuBar(menuBar_);
    row->addWidget(canvas_, 1);
    row->addWidget(strip);
    resize(960 + 280, 600);

    // The observer is not removed when the window goes. It holds the log weakly instead: once the
    // window's shared pointer is gone the lock yields nothing and the observer returns without
    // touching the window, which it does not capture.
    std::weak_ptr<Received> weak = log_;
    auto& lightroom = mac_.lightroom();
    mac_.eventStream().addDeliveryObserver([weak, &lightroom](int pid, const SessionEvent& event, bool posted) {
        auto log = weak.lock();
        // Deliveries to other processes are left out, and so is process 0, which would otherwise
        // match a Lightroom whose own identifier is 0.
        if (!log || pid == 0 || pid != lightroom.pid()) return;
        std::string line = describe(event, posted);
        // The keys also go to the log, where a run can be read back after the fact.
        if (SessionEventType::isKey(event.type()) || event.type() == SessionEventType::flagsChanged) {
            static const Logger keys("com.kestrune.simulator", "Lightroom");
            keys.debug("received %{public}s", {line});
        }
        // The line is described and logged before the lock is taken, so receivedLines() and
        // signature(), which take the same lock, wait for the list change alone. New lines go in
        // front and the oldest falls off the back beyond the limit.
        std::lock_guard lock(log->mutex);
        log->lines.push_front(std::move(line));
        if (log->lines.size() > kReceivedShown) log->lines.pop_back();
        ++log->total;
    });
    updateStrip();
    updateMenus();
    drawn_ = signature();
    timer_ = loop.scheduleTimer(kRefreshInterval, true, RunLoopMode::common, [this] {
        SimulatedProcessorTime::Scope meter;
        refresh();
    });
    timer_->setTolerance(kRefreshInterval / 2);
}

// The timer's callback captures the window, so it is cancelled before the members go. The screen
// mapping is kept outside the window and would otherwise still point to where the window was.
SimulatedLightroomWindow::~SimulatedLightroomWindow() {
    if (timer_) timer_->cancel();
    SessionScreen::setMapping({});
}

// The largest size that shows Lightroom's frame at full size or smaller within the space given.
// For 1032 by 700 available, a 280 wide strip, a 24 high menu bar and a 1440 by 860 frame, the
// width allows (1032 - 280 - 32) / 1440 = 0.5 and the height about 0.75, so the canvas is 720 by
// 430 and the window 1000 by 454. The minimum size wins at the end, so the result can exceed a
// very small space.
QSize SimulatedLightroomWindow::fittingSize(QSize available) const {
    // A window manager's title bar and borders, which the window's own size leaves out.
    constexpr int kDecoration = 32;
    const Rect frame = mac_.lightroom().mainWindowFrame();
    // The strip's fixed width is also its minimum width, so this is right even before the layout
    // has run.
    const int strip = stripArea_->minimumWidth();
    const int menu = menuBar_->sizeHint().height();
    const double scale = std::min({1.0, (available.width() - strip - kDecoration) / std::max(1.0, frame.width()),
                                   (available.height() - menu - kDecoration) / std::max(1.0, frame.height())});
    const QSize canvas(static_cast<int>(std::floor(frame.width() * scale)), static_cast<int>(std::floor(frame.height() * scale)));
    return QSize(canvas.width() + strip, canvas.height() + menu).expandedTo(minimumSizeHint());
}

// Publishes where the simulated screen lies on the real one, as an offset and a scale. The offset
// is where screen point (0, 0) falls, not the canvas's corner: with the corner at (200, 100), a
// frame starting at (0, 25) and a scale of 0.5 it is (200, 87.5), and (0, 25) then lands on the
// corner again. A window that is not visible clears the mapping. Call it whenever the canvas may
// have moved or changed size.
void SimulatedLightroomWindow::placeSessionScreen() {
    if (!isVisible()) {
        SessionScreen::setMapping({});
        return;
    }
    // The canvas draws Lightroom's main window from its top left corner at the canvas's scale.
    const double scale = canvas_->scale();
    const Rect frame = canvas_->frame();
    const QPointF corner = canvas_->mapToGlobal(QPointF(0, 0));
    SessionScreen::setMapping({corner - QPointF(frame.minX(), frame.minY()) * scale, scale});
}

void SimulatedLightroomWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeSessionScreen();
}

void SimulatedLightroomWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSessionScreen();
}

void SimulatedLightroomWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeSessionScreen();
}

void SimulatedLightroomWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Clears the mapping outright rather than through placeSessionScreen(), so the result does not
    // depend on what isVisible() reports during the event.
    SessionScreen::setMapping({});
}

// Adds the plug-in's controls to the strip just below the permission switch. The first plug-in
// stays for the window's life and later calls do nothing. It is kept as a plain pointer and read
// at each refresh, so it must outlive the window's use of it.
void SimulatedLightroomWindow::showPlugin(LiveLightroomPlugin& plugin) {
    if (plugin_) return;
    plugin_ = &plugin;
    QWidget* strip = trusted_->parentWidget();
    pluginRunning_ = new QCheckBox("Plug-in running", strip);
    pluginSilent_ = new QCheckBox("Plug-in silent (writes nothing)", strip);
    pluginRestart_ = new QPushButton("Restart Plug-in", strip);
    const int after = strip_->indexOf(trusted_) + 1;
    strip_->insertWidget(after, pluginRunning_);
    strip_->insertWidget(after + 1, pluginSilent_);
    strip_->insertWidget(after + 2, pluginRestart_, 0, Qt::AlignLeft);
    for (QWidget* control : std::initializer_list<QWidget*>{pluginRunning_, pluginSilent_, pluginRestart_}) {
        // Clicking these controls leaves the keyboard focus on the canvas.
        control->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(pluginRunning_, &QCheckBox::toggled, this, [this](bool on) {
        // The toggled signal also comes when updateStrip() sets the box to the plug-in's state;
        // the comparison keeps that from being sent back to the plug-in as a new command. The same
        // holds for the silent box below.
        if (plugin_->isRunning() != on) plugin_->setRunning(on);
        refresh();
    });
    QObject::connect(pluginSilent_, &QCheckBox::toggled, this, [this](bool on) {
        if (plugin_->isSilent() != on) plugin_->setSilent(on);
        refresh();
    });
    QObject::connect(pluginRestart_, &QPushButton::clicked, this, [this] {
        plugin_->restart();
        refresh();
    });
    updateStrip();
    // The signature includes the plug-in's state from now on, so it is taken anew after the strip
    // has been brought up to date.
    drawn_ = signature();
}

QWidget* SimulatedLightroomWindow::canvas() const { return canvas_; }
Point SimulatedLightroomWindow::screenPoint(QPointF canvasPoint) const { return canvas_->toScreen(canvasPoint); }
QPointF SimulatedLightroomWindow::canvasPoint(Point screen) const { return canvas_->toCanvas(screen); }

void SimulatedLightroomWindow::inject(const SessionEvent& event) {
    // What Lightroom does with it shows at the next refresh.
    mac_.eventStream().inject(event);
}

namespace {

// A running hash (FNV-1a) of what a drawing shows, so that an unchanged session costs a walk and
// no text.
struct DrawnHash {
    // The standard 64-bit FNV-1a starting value, used with its prime below. The order of the calls
    // is part of the result, so the same items hashed in another order give another value.
    std::size_t value = 14695981039346656037ull;
    void bytes(const void* data, std::size_t size) {
        const auto* at = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= at[i];
            value *= 1099511628211ull;
        }
    }
    void text(std::string_view shown) {
        bytes(shown.data(), shown.size());
        // One more byte after the text marks its end, so that "ab" followed by "c" does not hash
        // like "a" followed by "bc".
        bytes("", 1);
    }
    void number(double shown) { bytes(&shown, sizeof shown); }
    void integer(std::uint64_t shown) { bytes(&shown, sizeof shown); }
    // Adds an attribute as text or as a number where it can be read as one. A missing attribute
    // adds 0, and a value of another kind adds its kind's index plus one, so that its appearing or
    // going changes the hash; its content does not enter.
    void attribute(const SimulatedAXNode& node, const char* name) {
        const auto stored = node.storedValue(name);
        if (!stored) {
            integer(0);
        } else if (auto shown = stored->string()) {
            text(*shown);
        } else if (auto number = stored->number()) {
            this->number(*number);
        } else {
            integer(stored->storage().index() + 1);
        }
    }
};

// The windows' elements as the drawing shows them: role, frame and shown attributes, down to
// the elements without a frame, which the drawing leaves out with everything below them.
void hashDrawn(DrawnHash& hash, const SimulatedAXNode& node) {
    hash.text(node.role());
    const auto frame = node.frame();
    if (frame) {
        hash.number(frame->minX());
        hash.number(frame->minY());
        hash.number(frame->width());
        hash.number(frame->height());
    }
    for (const char* attribute : {AXAttribute::value, AXAttribute::title, AXAttribute::enabled, AXAttribute::selected,
                                  AXAttribute::minimized}) {
        hash.attribute(node, attribute);
    }
    // The same stopping rule as in drawNode(): the two must be changed together, or the hash would
    // cover elements that are not drawn or miss some that are.
    if (!frame && node.role() != AXRole::window) return;
    for (const auto& child : node.children()) hashDrawn(hash, *child);
}

}  // namespace

// Hashes what the drawing and the strip show, for refresh() to compare with the last value. Plain
// state is hashed on each call; the walk over the windows' elements, which is the long part, is
// repeated only when the accessibility revision has changed, and its result is kept between calls.
std::size_t SimulatedLightroomWindow::signature() const {
    auto& lightroom = mac_.lightroom();
    DrawnHash hash;
    hash.text(lightroom.module());
    hash.text(lightroom.tool());
    hash.text(lightroom.libraryView());
    hash.text(lightroom.catalogWindowTitle());
    hash.integer(std::uint64_t(lightroom.selectedPhotos()));
    hash.integer(lightroom.develop().index());
    for (std::size_t index = 0; index < lightroom.develop().photos().size(); ++index) {
        const auto& photo = lightroom.develop().photos()[index];
        hash.integer(lightroom.filmstrip().isSelected(index));
        for (double adjustment : {photo.exposure, photo.temperature, photo.tint, photo.angle}) hash.number(adjustment);
        hash.integer(std::uint64_t(photo.rating));
    }
    auto front = mac_.session().frontmostApplication();
    hash.integer(std::uint64_t(front ? front->processIdentifier() : 0));
    hash.integer(holdingThePointer(mac_));
    hash.integer(mac_.session().isProcessTrusted());
    hash.integer(std::uint64_t(mac_.session().promptCount()) + mac_.session().openedURLs().size());
    hash.integer(std::uint64_t(mac_.session().beepCount()));
    if (plugin_) hash.text(plugin_->stateSignature());
    {
        std::lock_guard lock(log_->mutex);
        // The running total is used, not the lines: their number stops growing at the limit, while
        // the total still changes with each event.
        hash.integer(log_->total);
    }
    // The revision is read before the walk: a change during it leaves a newer one.
    const std::uint64_t revision = mac_.accessibility().revision();
    if (windowsRevision_ != revision) {
        DrawnHash windows;
        if (auto app = lightroom.applicationNode()) {
            for (const auto& child : app->children()) {
                if (child->role() == AXRole::window) hashDrawn(windows, *child);
            }
        }
        // With no application node the hash keeps its starting value, which is stored like any
        // other result, so a Lightroom that is not running is not searched again until the
        // revision changes.
        windowsHash_ = windows.value;
        windowsRevision_ = revision;
    }
    hash.integer(windowsHash_);
    return hash.value;
}

// Either a permission prompt or an opened settings address for the Accessibility pane counts as
// asking. Searching backwards from position 0 and comparing with 0 tests whether the address
// begins with the given text.
bool SimulatedLightroomWindow::accessibilityAsked() const {
    if (mac_.session().promptCount() > 0) return true;
    for (const auto& url : mac_.session().openedURLs()) {
        if (url.rfind("x-apple.systempreferences:", 0) == 0 && url.find("Privacy_Accessibility") != std::string::npos) return true;
    }
    return false;
}

// Writes the session's state into the side strip. Boxes and visibility are touched only where they
// differ from the wanted state, since setting a box can emit its signal and lead back into
// refresh().
void SimulatedLightroomWindow::updateStrip() {
    auto front = mac_.session().frontmostApplication();
    QString frontText = "Frontmost application: " + QString::fromStdString(front ? front->localizedName() : std::string("none"));
    if (holdingThePointer(mac_)) frontText += " (holding the pointer for a correction; the keys go on to Lightroom)";
    frontmost_->setText(frontText);
    const bool trusted = mac_.session().isProcessTrusted();
    if (trusted_->isChecked() != trusted) trusted_->setChecked(trusted);
    const bool hint = !trusted && accessibilityAsked();
    // Visibility is asked relative to this window: isVisible() would be false for each label while
    // the window itself is hidden, whether or not the label is meant to show.
    if (trustHint_->isVisibleTo(this) != hint) trustHint_->setVisible(hint);
    // What Kestrune last asked the session to open, other than the Accessibility settings (which
    // the hint above stands for): a web page or a file such as a privacy text.
    QString opened;
    for (const auto& url : mac_.session().openedURLs()) {
        // The loop runs to the end and overwrites earlier matches, so the last address that is not
        // a settings address is the one shown.
        if (url.rfind("x-apple.systempreferences:", 0) != 0) opened = QString::fromStdString(url);
    }
    if (!opened.isEmpty()) opened_->setText("Opened (this session has no browser or text editor to show it):\n" + opened);
    // The two sides are equal exactly when the label is in the wrong state: visible with nothing
    // to show, or hidden with something to show.
    if (opened_->isVisibleTo(this) == opened.isEmpty()) opened_->setVisible(!opened.isEmpty());
    // The system beeps, which the session cannot sound: counted, so that each new one shows.
    if (const int beeps = mac_.session().beepCount(); beeps > 0) {
        beeped_->setText(QString("Kestrune played the system beep %1 (this session has no sound to play it).")
                             .arg(beeps == 1 ? QString("once") : QString("%1 times").arg(beeps)));
        if (!beeped_->isVisibleTo(this)) beeped_->show();
    }
    if (plugin_) {
        // The plug-in runs only inside a running Lightroom.
        const bool lightroom = mac_.lightroom().isRunning();
        pluginRunning_->setEnabled(lightroom);
        // This may emit toggled, whose handler calls refresh(). That inner call ends quickly when
        // reached from refresh(), because the new signature is already stored by then.
        if (pluginRunning_->isChecked() != plugin_->isRunning()) pluginRunning_->setChecked(plugin_->isRunning());
        if (pluginSilent_->isChecked() != plugin_->isSilent()) pluginSilent_->setChecked(plugin_->isSilent());
        pluginRestart_->setEnabled(lightroom);
    }
    received_->clear();
    for (const auto& line : receivedLines()) received_->addItem(QString::fromStdString(line));
}

// Brings the whole window in line with the session and returns whether the drawing's signature had
// changed. It runs from the timer, from the strip's controls and when the window becomes active,
// and can be entered again from within updateStrip().
bool SimulatedLightroomWindow::refresh() {
    // The dialogs follow every change of Lightroom's elements (the Plug-in Manager's have no
    // frame, which the drawing's signature leaves out).
    dialogs_->follow();
    // The menus change seldom: they are compared every second call, and whenever the rest changes.
    if (++ticks_ % 2 == 0) updateMenus();
    // The window manager may have moved the window without telling it apart from its frame.
    placeSessionScreen();
    const std::size_t now = signature();
    if (now == drawn_) return false;
    // Stored before updateStrip(), whose changes to the check boxes can call refresh() again; the
    // inner call then finds the same signature and returns instead of going round once more.
    drawn_ = now;
    updateStrip();
    updateMenus();
    canvas_->update();
    return true;
}

namespace {

// A menu item's key equivalent: its character and its modifiers (1 Shift, 2 Option, 4 Control,
// 8 without Command).
MenuKeyEquivalent keyEquivalent(const SimulatedAXNode& item) {
    // An item without a command character returns the empty key equivalent. The Command bit is
    // reversed, as the Accessibility attribute has it: 0 means Command alone, 3 means Shift,
    // Option and Command, and 12 means Control without Command.
    MenuKeyEquivalent key;
    auto character = item.storedValue(AXAttribute::menuItemCmdChar);
    if (!character || !character->string()) return key;
    const int modifiers = static_cast<int>(item.storedValue(AXAttribute::menuItemCmdModifiers)
                                               .value_or(AXValue(0)).number().value_or(0));
    key.character = *character->string();
    key.control = modifiers & 4;
    key.option = modifiers & 2;
    key.shift = modifiers & 1;
    key.command = !(modifiers & 8);
    return key;
}

// Walks the menu tree depth first, so an item added, removed, renamed, enabled or marked at any
// level changes the result.
void hashMenus(DrawnHash& hash, const SimulatedAXNode& node) {
    hash.text(node.role());
    for (const char* attribute : {AXAttribute::title, AXAttribute::enabled, AXAttribute::menuItemMarkChar}) {
        hash.attribute(node, attribute);
    }
    for (const auto& child : node.children()) hashMenus(hash, *child);
}

std::size_t menuSignature(const SimulatedAXNode& node) {
    DrawnHash hash;
    hashMenus(hash, node);
    return hash.value;
}

}  // namespace

// Rebuilds the menu bar when it has to, with two checks before that: an unchanged revision ends
// the call at once, and an unchanged signature of the same bar ends it after a walk. A change
// elsewhere in the elements therefore does not rebuild the menus, which would close one the user
// has open.
void SimulatedLightroomWindow::updateMenus() {
    const std::uint64_t revision = mac_.accessibility().revision();
    if (menusRevision_ == revision) return;
    menusRevision_ = revision;
    auto bar = mac_.lightroom().menuBarNode();
    // 0 stands for having no valid menu bar; the code below relies on it to leave the bar empty.
    const std::size_t shown = bar && bar->isValid() ? menuSignature(*bar) : 0;
    // The bar's identity is compared as well as its content. A new bar with the same titles still
    // needs new menus, because the existing actions refer weakly to the old bar's items and would
    // press nothing once those are gone.
    const bool sameBar = menuBarShown_.lock() == bar;
    // The last condition checks that the widget has menus exactly when there is something to show,
    // so an empty menu bar is filled even if the stored signature matches.
    if (sameBar && shown == menusShown_ && !menuBar_->actions().isEmpty() == (shown != 0)) return;
    menusShown_ = shown;
    menuBarShown_ = bar;
    // The menus go once the current event is done: one of their actions may be what runs now.
    for (QAction* top : menuBar_->actions()) {
        if (QMenu* menu = top->menu()) menu->deleteLater();
    }
    menuBar_->clear();
    if (!shown) return;
    for (const auto& item : bar->children()) {
        if (item->role() != AXRole::menuBarItem) continue;
        QString title = qtPlainTitle(valueText(item->storedValue(AXAttribute::title)));
        // The Apple menu's title may be the Apple logo, a private-use character that only the
        // Mac's own fonts draw (any other font shows an empty box): it is shown by its name.
        if (title == QString(QChar(0xF8FF))) title = QStringLiteral("Apple");
        for (const auto& child : item->children()) {
            if (child->role() == AXRole::menu) fillMenu(*menuBar_->addMenu(title), child);
        }
    }
}

// Fills a menu from a menu element, calling itself for submenus. An item without a title becomes a
// separator. An item with a menu among its children becomes a submenu and gets no action of its
// own, so it cannot be pressed.
void SimulatedLightroomWindow::fillMenu(QMenu& menu, const std::shared_ptr<SimulatedAXNode>& node) {
    for (const auto& item : node->children()) {
        if (item->role() != AXRole::menuItem) continue;
        const QString title = qtPlainTitle(valueText(item->storedValue(AXAttribute::title)));
        if (title.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        bool submenu = false;
        for (const auto& child : item->children()) {
            if (child->role() != AXRole::menu) continue;
            fillMenu(*menu.addMenu(title), child);
            submenu = true;
        }
        if (submenu) continue;
        // The key equivalent is shown, not bound: keys reach Lightroom through the event stream.
        QAction* action = menu.addAction(keyEquivalent(*item).qtMenuText(title));
        action->setEnabled(LightroomViewSupport::isEnabled(*item));
        const auto mark = item->storedValue(AXAttribute::menuItemMarkChar);
        // The presence of a mark decides, not which character it is: a dash shows as a tick too.
        // Unmarked items are not checkable at all.
        const bool checked = mark && !mark->isNone();
        action->setCheckable(checked);
        action->setChecked(checked);
        // The action holds its item weakly, since Lightroom may drop the item before the menus are
        // rebuilt. A click then does nothing, as it does for an item that still exists but is no
        // longer valid.
        std::weak_ptr<SimulatedAXNode> weak = item;
        QObject::connect(action, &QAction::triggered, this, [this, weak] {
            auto pressed = weak.lock();
            if (!pressed || !pressed->isValid()) return;
            mac_.accessibility().elementFor(pressed)->performAction(AXAction::press);
        });
    }
}

// Returns a copy, newest line first, made under the lock, so the caller can go through it while
// further events arrive.
std::vector<std::string> SimulatedLightroomWindow::receivedLines() const {
    std::lock_guard lock(log_->mutex);
    return {log_->lines.begin(), log_->lines.end()};
}

QImage SimulatedLightroomWindow::drawCanvas() {
    // A new image's pixels are undefined; draw() fills the full canvas area before anything else,
    // so none of them show through.
    QImage image(canvas_->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    canvas_->draw(painter);
    return image;
}

void SimulatedLightroomWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The callback runs last, and nothing here uses the window after it.
    if (onClose) onClose();
}

void SimulatedLightroomWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Losing activation is ignored; only becoming the active window makes Lightroom frontmost. The
    // refresh that follows shows this at once instead of at the next tick.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    LightroomViewSupport::activateLightroom(mac_);
    refresh();
}

// Turns an event into one line for the strip and the log. Shift with E reads: key down ⇧"E" (14),
// followed by "repeat" for an autorepeat. The marks in brackets at the end tell posted events and
// Kestrune's own apart from the rest; an event can carry both.
std::string SimulatedLightroomWindow::describe(const SessionEvent& event, bool posted) {
    std::string text;
    switch (event.type()) {
    case SessionEventType::keyDown:
    case SessionEventType::keyUp: {
        text = std::string(event.type() == SessionEventType::keyDown ? "key down " : "key up ") +
               modifierMarks(event.flags());
        const auto typed = QString::fromStdU16String(event.unicodeString()).toStdString();
        // Control characters, such as the one Return types, are left out and the key code alone
        // stands for them. The cast to unsigned matters for letters beyond ASCII: their first
        // UTF-8 byte is 0x80 or more and would be negative, and so left out, where char is signed.
        if (!typed.empty() && static_cast<unsigned char>(typed[0]) >= 0x20) text += "\"" + typed + "\" ";
        text += "(" + std::to_string(event.keyCode()) + ")";
        if (event.isAutorepeat()) text += " repeat";
        break;
    }
    case SessionEventType::flagsChanged:
        text = std::string("modifiers ") + modifierMarks(event.flags());
        break;
    default: {
        static const std::pair<std::uint32_t, const char*> names[] = {
            {SessionEventType::leftMouseDown, "mouse down"},   {SessionEventType::leftMouseUp, "mouse up"},
            {SessionEventType::rightMouseDown, "right down"},  {SessionEventType::rightMouseUp, "right up"},
            {SessionEventType::mouseMoved, "mouse moved"},     {SessionEventType::leftMouseDragged, "mouse dragged"},
            {SessionEventType::rightMouseDragged, "right dragged"}, {SessionEventType::scrollWheel, "scroll"},
            {SessionEventType::otherMouseDown, "other down"},  {SessionEventType::otherMouseUp, "other up"},
            {SessionEventType::otherMouseDragged, "other dragged"}};
        // The number remains as the text for a type that the table does not list.
        text = "event " + std::to_string(event.type());
        for (const auto& [type, name] : names) {
            if (type == event.type()) text = name;
        }
        // The position is rounded to whole units and follows the modifier marks directly: a click
        // at (119.6, 45.2) reads "mouse down 120,45".
        text += std::string(" ") + modifierMarks(event.flags()) + std::to_string(std::lround(event.location().x)) + "," +
                std::to_string(std::lround(event.location().y));
    }
    }
    if (posted) text += " [posted]";
    if (event.isOwnEvent()) text += " [Kestrune]";
    return text;
}

}  // namespace kestrune
