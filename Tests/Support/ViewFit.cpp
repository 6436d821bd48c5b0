#include "Support/ViewFit.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kestrune::testing {
namespace {

std::string sizeText(QSize size) { return std::to_string(size.width()) + "×" + std::to_string(size.height()); }

std::string describe(const QWidget& widget, const QString& text) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) name += " '" + widget.objectName().toStdString() + "'";
    QString shown = text.simplified();
    if (shown.size() > 60) shown = shown.left(59) + QChar(0x2026);
    return name + " \"" + shown.toStdString() + "\"";
}

bool elidesOnPurpose(const QWidget& widget) { return widget.property("elidesText").toBool(); }

// Whether `shown` is `whole` cut short with "…" (at its end, or in its middle), spaces and line
// breaks aside.
bool isElidedFormOf(const QString& shown, const QString& whole) {
    const QString cut = shown.simplified();
    const QString full = whole.simplified();
    const qsizetype mark = cut.lastIndexOf(QChar(0x2026));
    if (mark < 0 || cut == full) return false;
    const QString head = cut.left(mark).trimmed();
    const QString tail = cut.mid(mark + 1).trimmed();
    return full.size() > head.size() + tail.size() && full.startsWith(head) && full.endsWith(tail);
}

// The whole text that `label` shows cut short, from its tool tip or one of its ancestors' up to
// `view`; empty when it shows its text whole.
QString wholeTextOf(const QLabel& label, const QWidget& view) {
    for (const QWidget* widget = &label; widget; widget = widget->parentWidget()) {
        if (isElidedFormOf(label.text(), widget->toolTip())) return widget->toolTip();
        if (widget == &view) break;
    }
    return {};
}

// The part of `widget`'s box that its ancestors up to `view` leave visible, in its own
// coordinates. Content scrolled out of a scroll area's viewport is not cut off: the walk stops
// at a viewport. A window of its own (a popover, a tip) is clipped by nothing beyond it.
QRect visiblePart(const QWidget& widget, const QWidget& view) {
    QRect visible = widget.rect();
    const QWidget* child = &widget;
    for (const QWidget* parent = widget.parentWidget(); parent && child != &view && !child->isWindow();
         parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent) {
            break;
        }
        const QRect parentInWidget(widget.mapFrom(parent, QPoint(0, 0)), parent->size());
        visible &= parentInWidget;
        child = parent;
    }
    return visible;
}

// The box a text needs inside `widget`, and the box it has there, for the kinds of widget that
// show a text of their own. Returns false for widgets that hold no text.
struct Measure {
    QString text;
    QSize needed;     // the text's own size
    QSize available;  // the room the widget gives it
    bool wraps = false;
};

bool measureLabel(const QLabel& label, Measure& m) {
    if (label.text().isEmpty()) return false;
    m.text = label.text();
    const QRect visible = label.rect();
    if (label.wordWrap()) {
        m.wraps = true;
        m.needed = QSize(visible.width(), label.heightForWidth(label.width()));
    } else {
        m.needed = label.sizeHint();
    }
    m.available = label.size();
    return true;
}

bool measureButton(const QAbstractButton& button, Measure& m) {
    if (button.text().isEmpty()) return false;
    if (const auto* tool = qobject_cast<const QToolButton*>(&button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
        return false;
    }
    m.text = button.text();
    QString plain = button.text();
    plain.remove(QRegularExpression("&(?!&)"));
    const QFontMetrics metrics(button.font());
    int width = metrics.horizontalAdvance(plain);
    if (!button.icon().isNull()) width += button.iconSize().width() + 4;
    m.needed = QSize(width, metrics.height());
    if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        const auto element = qobject_cast<const QCheckBox*>(&button) ? QStyle::SE_CheckBoxContents
                                                                     : QStyle::SE_RadioButtonContents;
        m.available = button.style()->subElementRect(element, &option, &button).size();
    } else if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
        // Across, the title has the contents box inside the padding; up and down a title may use
        // the padding (it is drawn centred in the whole button).
        m.available = QSize(push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width(),
                            push->height());
    } else {
        m.available = button.size();
    }
    return true;
}

bool measureLineEdit(const QLineEdit& field, Measure& m) {
    if (!field.text().isEmpty() || field.placeholderText().isEmpty()) return false;
    m.text = field.placeholderText();
    const QFontMetrics metrics(field.font());
    m.needed = QSize(metrics.horizontalAdvance(m.text), metrics.height());
    int room = field.width() - field.textMargins().left() - field.textMargins().right() - 2 * 2;  // Qt's own margin
    if (field.hasFrame()) room -= 2 * field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &field);
    for (const QWidget* action : field.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (action->isVisibleTo(&field)) room -= action->width();
    }
    m.available = QSize(room, field.height());
    return true;
}

void checkText(QWidget& widget, QWidget& view, std::vector<std::string>& problems) {
    Measure m;
    bool holdsText = false;
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        holdsText = measureLabel(*label, m);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        holdsText = measureButton(*button, m);
    } else if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        holdsText = measureLineEdit(*field, m);
    } else if (auto* text = qobject_cast<QTextEdit*>(&widget); text && !text->document()->isEmpty()) {
        holdsText = true;
        m.text = text->toPlainText();
    }
    if (!holdsText) return;
    std::string who = describe(widget, m.text);
    if (widget.window() != view.window()) who += " (in its " + describe(*widget.window(), widget.window()->windowTitle()) + " window)";
    if (widget.width() <= 0 || widget.height() <= 0) {
        problems.push_back(who + " is laid out " + sizeText(widget.size()));
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(&widget); label && !label->wordWrap()) {
        // A text cut short where its whole would have fitted.
        if (const QString whole = wholeTextOf(*label, view); !whole.isEmpty()) {
            const int room = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
            const int width = QFontMetrics(label->font()).horizontalAdvance(whole);
            if (width <= room) {
                problems.push_back(who + " is cut short though its whole text \"" + whole.simplified().toStdString() +
                                   "\" fits (needs " + std::to_string(width) + " px, has " + std::to_string(room) +
                                   ")");
                return;
            }
        }
    }
    if (m.needed.isEmpty() || elidesOnPurpose(widget)) return;
    if (m.needed.width() > m.available.width() || m.needed.height() > m.available.height()) {
        problems.push_back(who + (m.wraps ? " wraps to " : " needs ") + sizeText(m.needed) + " but has " +
                           sizeText(m.available));
        return;
    }
    const QRect visible = visiblePart(widget, view);
    if (visible.width() < std::min(m.needed.width(), widget.width()) ||
        visible.height() < std::min(m.needed.height(), widget.height())) {
        problems.push_back(who + " needs " + sizeText(m.needed) + " but only " + sizeText(visible.size()) +
                           " of it is inside its parents");
    }
}

void checkScrollArea(QAbstractScrollArea& area, std::vector<std::string>& problems) {
    const std::string who = describe(area, {});
    for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
        if (bar->invertedAppearance()) {
            problems.push_back(who + ": its " + (bar->orientation() == Qt::Vertical ? "vertical" : "horizontal") +
                               " bar runs backwards");
        }
    }
    // The knob must be drawn where the bar's value puts it: the part of the bar that stands out
    // from the window behind it is the knob, not the track beside it.
    if (QScrollBar* bar = area.verticalScrollBar(); bar->isVisibleTo(&area) && bar->maximum() > bar->minimum()) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        const QRect knob = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        // Drawn over the window's colour, as it shows over the page.
        const QColor ground = area.palette().color(QPalette::Window);
        QImage drawn(bar->size(), QImage::Format_RGB32);
        drawn.fill(ground);
        bar->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        double inside = 0, outside = 0;
        int insideCount = 0, outsideCount = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            const QRgb pixel = drawn.pixel(drawn.width() / 2, y);
            const double contrast = std::abs(qRed(pixel) - ground.red()) + std::abs(qGreen(pixel) - ground.green()) +
                                    std::abs(qBlue(pixel) - ground.blue());
            if (y >= knob.top() && y <= knob.bottom()) {
                inside += contrast;
                ++insideCount;
            } else {
                outside += contrast;
                ++outsideCount;
            }
        }
        if (insideCount > 0 && outsideCount > 0 && inside / insideCount <= outside / outsideCount) {
            problems.push_back(who + ": the vertical bar's knob (" + std::to_string(knob.top()) + "–" +
                               std::to_string(knob.bottom()) + " of " + std::to_string(bar->height()) +
                               " px, value " + std::to_string(bar->value()) + " of " + std::to_string(bar->maximum()) +
                               ") stands out less than the track beside it");
        }
    }
    auto* scroll = qobject_cast<QScrollArea*>(&area);
    if (!scroll || !scroll->widget()) return;
    const QWidget* content = scroll->widget();
    const QSize room = scroll->viewport()->size();
    struct Axis {
        const char* name;
        QScrollBar* bar;
        int position, contentLength, roomLength;
    };
    for (const Axis& axis : {Axis{"vertical", scroll->verticalScrollBar(), content->y(), content->height(), room.height()},
                             Axis{"horizontal", scroll->horizontalScrollBar(), content->x(), content->width(),
                                  room.width()}}) {
        const int overflow = std::max(0, axis.contentLength - axis.roomLength);
        if (axis.bar->maximum() != overflow || (overflow > 0 && axis.position != -axis.bar->value())) {
            problems.push_back(who + ": the " + axis.name + " bar stands at " + std::to_string(axis.bar->value()) +
                               " of " + std::to_string(axis.bar->maximum()) + " while its content (" +
                               std::to_string(axis.contentLength) + " px in " + std::to_string(axis.roomLength) +
                               ") stands at " + std::to_string(-axis.position));
        }
    }
}

// A label hidden while its text shows only as the tool tip of a widget in view: a text moved to
// a tool tip instead of being shown.
void checkHiddenInToolTip(const QLabel& label, const QList<QWidget*>& shown, std::vector<std::string>& problems) {
    const QString text = label.text().simplified();
    if (text.isEmpty()) return;
    for (const QWidget* widget : shown) {
        if (widget->toolTip().simplified() == text) {
            problems.push_back(describe(label, label.text()) + " is hidden, its text shown only as the tool tip of " +
                               widget->metaObject()->className());
            return;
        }
    }
}

// The windows inside `view` that show now (the popovers, tips and sheets it put up).
QList<QWidget*> shownWindows(QWidget& view) {
    QList<QWidget*> windows;
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        if (widget->isWindow() && widget->isVisible()) windows.push_back(widget);
    }
    return windows;
}

}  // namespace

std::vector<std::string> viewFitProblems(QWidget& view) {
    std::vector<std::string> problems;
    QList<QWidget*> widgets = view.findChildren<QWidget*>();
    widgets.prepend(&view);
    QList<QWidget*> shown;
    QList<QLabel*> hidden;
    for (QWidget* widget : widgets) {
        if (widget != &view && widget->isWindow()) continue;
        if (widget != &view && !widget->isVisibleTo(&view)) {
            // A label that its own state hides, inside a part of the view that shows.
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->parentWidget() &&
                                                             (label->parentWidget() == &view ||
                                                              label->parentWidget()->isVisibleTo(&view))) {
                hidden.push_back(label);
            }
            continue;
        }
        shown.push_back(widget);
        checkText(*widget, view, problems);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) checkScrollArea(*area, problems);
    }
    for (const QLabel* label : hidden) checkHiddenInToolTip(*label, shown, problems);
    return problems;
}

void expectViewFits(QWidget& view, const std::string& name) {
    // Grabbing lays the view out and polishes it exactly as it is drawn; so are the windows it
    // shows (a popover, a tip), each drawn as a picture of its own.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::vector<std::pair<std::string, QPixmap>> pictures = {{name, view.grab()}};
    for (QWidget* window : shownWindows(view)) {
        pictures.emplace_back(name + "-" + std::to_string(pictures.size()), window->grab());
    }
    for (const std::string& problem : viewFitProblems(view)) ADD_FAILURE() << name << ": " << problem;
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        for (const auto& [file, picture] : pictures) {
            EXPECT_TRUE(picture.save(QString::fromStdString(std::string(folder) + "/" + file + ".png"))) << file;
        }
    }
}

}  // namespace kestrune::testing
