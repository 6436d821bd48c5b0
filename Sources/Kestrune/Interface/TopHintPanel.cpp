/*
 * Shows a short text in a click-through window that a timer hides again. Each show first clears
 * the previous hint, then measures the text, takes the rectangles from TopHintLayout, builds a new
 * panel and label, and registers a matching entry with the platform's window server. The entry's
 * number and the timer handle tie show, hide and the destructor together: hide withdraws the
 * entry, and the handle lets an outdated dismissal be cancelled.
 */
#include "Kestrune/Interface/TopHintPanel.hpp"

#include "Kestrune/Interface/PanelWindow.hpp"
#include "Kestrune/Interface/RoundedBackground.hpp"
#include "Platform/SessionScreen.hpp"

#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QFontMetricsF>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace kestrune {
namespace {

QFont hintFont() { return ViewFonts::system(13, QFont::Medium); }

HintRect toHint(const Rect& rect) { return HintRect{rect.minX(), rect.minY(), rect.width(), rect.height()}; }

// The session's displays and pointer, in the framework's bottom-left coordinates.
TopHintPanel::Environment sessionEnvironment() {
    // These functions query the platform at each call, so every show works with the current
    // displays and pointer.
    TopHintPanel::Environment environment;
    environment.screens = [] {
        std::vector<HintScreen> screens;
        for (const auto& screen : Platform::current().windowServer.screens()) {
            screens.push_back(HintScreen{toHint(screen.frame), toHint(screen.visibleFrame)});
        }
        return screens;
    };
    environment.mainScreen = []() -> std::optional<HintScreen> {
        auto main = Platform::current().windowServer.mainScreen();
        if (!main) return std::nullopt;
        return HintScreen{toHint(main->frame), toHint(main->visibleFrame)};
    };
    environment.mouseLocation = [] {
        // In the screens' bottom-left coordinates, which count from the first display's (the one
        // with the menu bar).
        const Point pointer = SessionScreen::pointerLocation();
        return std::pair<double, double>{pointer.x, pointer.y};
    };
    return environment;
}

}  // namespace

TopHintPanel::TopHintPanel() : TopHintPanel(sessionEnvironment()) {}

TopHintPanel::TopHintPanel(Environment environment) : environment_(std::move(environment)) {}

TopHintPanel::~TopHintPanel() {
    // The timer's callback holds a bare this, so it must be cancelled before the object goes.
    // Withdrawing the window entry needs the platform, so hide is skipped when none is installed.
    if (dismissal_) dismissal_->cancel();
    if (Platform::isInstalled()) hide();
}

TopHintPanel& TopHintPanel::shared() {
    static SharedInstance<TopHintPanel> instance;
    return instance.get([] { return std::make_shared<TopHintPanel>(); });
}

bool TopHintPanel::isShowing() const { return panel_ && panel_->isVisible(); }

void TopHintPanel::hide() {
    if (!panel_) return;
    panel_->hide();
    // Zero means that no entry is registered, so hiding again, as a new show does after the timer
    // has fired, leaves the window list alone.
    if (windowNumber_ != 0) {
        Platform::current().windowServer.removeOwnWindow(windowNumber_);
        windowNumber_ = 0;
    }
}

void TopHintPanel::show(const std::string& text, double seconds) {
    // A timer left running would hide the new hint early: a 5-second hint replaced after 4 seconds
    // would leave its successor 1 second.
    if (dismissal_) dismissal_->cancel();
    dismissal_.reset();
    hide();

    QFont font = hintFont();
    QFontMetricsF metrics(font);
    QString qtext = QString::fromStdString(text);
    TopHintLayout::Input input;
    input.screens = environment_.screens();
    input.mainScreen = environment_.mainScreen();
    std::tie(input.mouseX, input.mouseY) = environment_.mouseLocation();
    input.oneLineWidth = metrics.horizontalAdvance(qtext);
    input.wrappedHeight = [&](double wrapWidth) {
        QRectF bounds = metrics.boundingRect(QRectF(0, 0, wrapWidth, 1000), Qt::TextWordWrap, qtext);
        return bounds.height() + metrics.leading();
    };
    auto layout = TopHintLayout::compute(input);
    // The old hint is already hidden here, so without a screen nothing shows. A result also means
    // that the list or the main screen has a value, which the choice of the first display below
    // relies on.
    if (!layout) return;

    // The heads-up material: a dark translucent rounded rectangle, clipped at radius 10.
    auto panel = std::make_unique<RoundedBackground>(QColor(30, 30, 30, 230), 10, nullptr, PanelWindow::flags(true));
    PanelWindow::prepare(*panel);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setProperty("windowLevel", kWindowLevel);
    panel->setProperty("collectionBehavior", kCollectionBehavior);
    panel->setProperty("ignoresMouseEvents", true);
    panel->setProperty("hintFrame", QRectF(layout->panel.x, layout->panel.y, layout->panel.width, layout->panel.height));

    // Where the session's screen shows the hint: windows count from the top left of the first
    // display (the one with the menu bar), whichever display is the main one.
    const HintScreen& first = input.screens.empty() ? *input.mainScreen : input.screens.front();
    const Rect panelFrame(layout->panel.x, layout->panel.y, layout->panel.width, layout->panel.height);
    const Rect fromTop = flippedRect(panelFrame, first.frame.height);
    panel->setGeometry(SessionScreen::windowRectFromTop(fromTop));

    auto* label = new QLabel(qtext, panel.get());
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white;");
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Opposite insets are equal, so the rectangle needs no flip for the label's top-down
    // coordinates. It is 8 points wider than the width the text was measured at, so dropping the
    // fractions still leaves that width.
    label->setGeometry(static_cast<int>(layout->label.x), static_cast<int>(layout->label.y),
                       static_cast<int>(layout->label.width), static_cast<int>(layout->label.height));

    // This frees the previous panel along with its child label, so label_ must be replaced too.
    panel_ = std::move(panel);
    label_ = label;
    panel_->show();
    // The window list knows the hint, so hit tests aimed at Lightroom look through it.
    OwnWindow window;
    window.frame = fromTop;
    window.level = kWindowLevel;
    window.ignoresMouseEvents = true;
    window.title = "Hint";
    windowNumber_ = Platform::current().windowServer.addOwnWindow(window);

    dismissal_ = Platform::current().mainLoop.scheduleTimer(seconds, false, RunLoopMode::common, [this] { hide(); });
}

}  // namespace kestrune
