/*
 * Shows a short text in one borderless window that never takes focus or clicks and hides itself
 * after a given time. A show first puts away the previous hint and its timer, then gathers
 * screens, pointer position and text measures, lets TopHintLayout place the panel, and builds a
 * new widget from the result. The layout works with y growing upwards while Qt's grows downwards,
 * so coordinates are flipped on the way in and again on the way out. The screens and pointer come
 * through replaceable functions, so the panel can run against an invented environment.
 */
#include "Kestrune/Shell/TopHintPanel.hpp"

#include "Platform/Platform.hpp"

#include <QCursor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kestrune {
namespace {

QFont hintFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSizeF(13);
    font.setWeight(QFont::Medium);
    return font;
}

// Qt's screens, flipped into bottom-left coordinates against the primary screen.
TopHintPanel::Environment qtEnvironment() {
    // The new y is the distance from the primary screen's bottom edge up to the rectangle's bottom
    // edge. With a primary screen 1080 high, a rectangle at y 25 and 1055 high gets y 0, and a
    // screen 1200 high lying directly below gets -1200.
    auto flip = [](const QRect& rect) {
        double primaryHeight = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 0;
        return HintRect{double(rect.x()), primaryHeight - rect.y() - rect.height(), double(rect.width()),
                        double(rect.height())};
    };
    auto toHint = [flip](QScreen* screen) { return HintScreen{flip(screen->geometry()), flip(screen->availableGeometry())}; };
    TopHintPanel::Environment environment;
    // These are functions and not stored values, so each show sees the screens and pointer as they
    // are at that moment.
    environment.screens = [toHint] {
        std::vector<HintScreen> screens;
        for (QScreen* screen : QGuiApplication::screens()) screens.push_back(toHint(screen));
        return screens;
    };
    environment.mainScreen = [toHint]() -> std::optional<HintScreen> {
        if (QScreen* screen = QGuiApplication::primaryScreen()) return toHint(screen);
        return std::nullopt;
    };
    environment.mouseLocation = [] {
        QPoint position = QCursor::pos();
        // A point has no height to take off, so unlike a rectangle it needs only the subtraction
        // from the primary height.
        double primaryHeight = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 0;
        return std::pair<double, double>{double(position.x()), primaryHeight - position.y()};
    };
    return environment;
}

// The heads-up material: a dark translucent rounded rectangle, clipped at radius 10.
class HintBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, QColor(30, 30, 30, 230));
    }
};

}  // namespace

TopHintPanel::TopHintPanel() : TopHintPanel(qtEnvironment()) {}

TopHintPanel::TopHintPanel(Environment environment) : environment_(std::move(environment)) {}

TopHintPanel::~TopHintPanel() {
    // The timer's callback holds a bare this, so it must not outlive the panel object.
    if (dismissal_) dismissal_->cancel();
}

TopHintPanel& TopHintPanel::shared() {
    // Allocated once and never deleted, so no widget is destroyed during static teardown, after
    // the QApplication may have gone.
    static TopHintPanel* instance = new TopHintPanel();
    return *instance;
}

bool TopHintPanel::isShowing() const { return panel_ && panel_->isVisible(); }

void TopHintPanel::hide() {
    if (panel_) panel_->hide();
}

void TopHintPanel::show(const std::string& text, double seconds) {
    // An earlier timer would cut the new hint short: after a 2 second hint, one shown 1.5 seconds
    // later would vanish after half a second.
    if (dismissal_) dismissal_->cancel();
    dismissal_.reset();
    hide();

    // The label below uses this same font; the computed sizes fit the text only while both agree.
    QFont font = hintFont();
    QFontMetricsF metrics(font);
    QString qtext = QString::fromStdString(text);
    TopHintLayout::Input input;
    input.screens = environment_.screens();
    input.mainScreen = environment_.mainScreen();
    std::tie(input.mouseX, input.mouseY) = environment_.mouseLocation();
    input.oneLineWidth = metrics.horizontalAdvance(qtext);
    // Captures locals by reference, so the layout may call it only during compute and must not
    // keep it.
    input.wrappedHeight = [&](double wrapWidth) {
        QRectF bounds = metrics.boundingRect(QRectF(0, 0, wrapWidth, 1000), Qt::TextWordWrap, qtext);
        return bounds.height() + metrics.leading();
    };
    auto layout = TopHintLayout::compute(input);
    // Without a layout nothing is shown and no timer runs; the previous hint is already hidden by
    // now.
    if (!layout) return;

    auto panel = std::make_unique<HintBackground>(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                                               Qt::WindowDoesNotAcceptFocus |
                                                               Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setProperty("windowLevel", kWindowLevel);
    panel->setProperty("collectionBehavior", kCollectionBehavior);
    panel->setProperty("ignoresMouseEvents", true);
    // Keeps the layout's own frame, bottom-left based and not rounded, beside the whole-number
    // geometry given to Qt.
    panel->setProperty("hintFrame", QRectF(layout->panel.x, layout->panel.y, layout->panel.width, layout->panel.height));

    // Qt places windows from the top left of the primary screen.
    double primaryTop = input.mainScreen ? input.mainScreen->frame.maxY() : layout->panel.maxY();
    // Flips back to Qt's top-left origin: with the primary screen's top at 1080 and the panel's
    // top edge at 1040, the window's y is 40.
    panel->setGeometry(static_cast<int>(layout->panel.x), static_cast<int>(primaryTop - layout->panel.maxY()),
                       static_cast<int>(layout->panel.width), static_cast<int>(layout->panel.height));

    auto* label = new QLabel(qtext, panel.get());
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white;");
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setGeometry(static_cast<int>(layout->label.x), static_cast<int>(layout->label.y),
                       static_cast<int>(layout->label.width), static_cast<int>(layout->label.height));

    // Replacing the panel destroys the old one together with its child label, so label_ has to be
    // set again right after.
    panel_ = std::move(panel);
    label_ = label;
    panel_->show();

    dismissal_ = Platform::current().mainLoop.scheduleTimer(seconds, false, RunLoopMode::common, [this] { hide(); });
}

}  // namespace kestrune
