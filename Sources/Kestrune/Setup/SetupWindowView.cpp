/*
 * Builds the setup window's two columns, the step list and the open step's panel with notices
 * below, and rebuilds them as the autopilot's state changes. New guidance passes through settle()
 * and the pacer into `settled_`; other changes schedule a refresh. refresh() derives the flow and
 * panel, and replaces the widgets only if the shown values differ. Buttons go back to the
 * autopilot, except the final one, which completes setup itself. The methods at the end read the
 * shown texts back by object name, so those names must match the ones set while building.
 */
#include "Kestrune/Setup/SetupWindowView.hpp"

#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Setup/SetupDrawing.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Platform/DateText.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <optional>

namespace kestrune {

namespace {

using PanelKind = SetupWindowModel::Panel;
using State = SetupFlow::State;

// The appearance's primary colour (the text colour of the widget's surroundings: dark on a light
// window, light on a dark one) at `alpha`.
QColor setupPrimary(const QWidget& widget, double alpha) {
    // Takes the colour from the widget's palette at the time of the call, so a caller that stores
    // the result keeps the old appearance's colour.
    return SetupDrawing::withAlpha(widget.palette().color(QPalette::WindowText), alpha);
}

QString rgba(const QColor& colour) {
    // Writes red, green and blue as 0 to 255 and alpha as a fraction: an opaque colour of 0, 122,
    // 255 becomes "rgba(0, 122, 255, 1)".
    return QString("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
}

// A text in the primary colour at `alpha`, following the appearance.
QLabel* label(const std::string& text, const QFont& font, double alpha, QWidget* parent, bool wrap = true) {
    auto* l = new QLabel(QString::fromStdString(text), parent);
    l->setFont(font);
    l->setWordWrap(wrap);
    TextTint::apply(l, alpha);
    return l;
}

// Empties a layout; its widgets leave the tree at once and are deleted on a later turn (one of
// them may be running the click that led here).
void clear(QLayout* layout) {
    // takeAt() hands the item over to the caller, hence the delete at the end of each round; index
    // 0 is right each time because the rest move up.
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            // Leaving the tree now matters to sidebar(), panelTexts() and button(), which search
            // the children and would otherwise find old widgets until the deletion has run.
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (auto* inner = item->layout()) {
            // A nested layout holds its own items, so they are emptied first. The item is the
            // layout itself here, and the delete below removes it.
            clear(inner);
        }
        delete item;
    }
}

// A filled rounded ground behind a widget's children.
class Ground : public QWidget {
public:
    // The type of the first argument picks the constructor: a QColor is kept as it is, a plain
    // number such as 0.12 is an alpha of the primary colour.
    Ground(QColor fill, double radius, QWidget* parent) : QWidget(parent), fill_(fill), radius_(radius) {}
    // Filled with the primary colour at `alpha`, whichever the appearance is when it is drawn.
    Ground(double primaryAlpha, double radius, QWidget* parent)
        : QWidget(parent), primaryAlpha_(primaryAlpha), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The primary colour is looked up on each paint, which is what lets it follow a change of
        // appearance; `fill_` stays as it was when the ground was made.
        painter.setBrush(primaryAlpha_ ? setupPrimary(*this, *primaryAlpha_) : fill_);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor fill_;
    std::optional<double> primaryAlpha_;
    double radius_;
};

// A step's marker: a tick when done, its number otherwise.
class StepMarker : public QWidget {
public:
    // State and number are fixed for the marker's life; a change of state reaches the screen
    // through a new marker from rebuildSidebar().
    StepMarker(State state, int number, QWidget* parent) : QWidget(parent), state_(state), number_(number) {
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen draws half its width outside the shape, so the 2-wide ring needs this 1 of room to
        // stay within the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor accent = SetupDrawing::accent();
        switch (state_) {
        case State::done:
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(box);
            // The tick's box is centred in the 26-wide marker: 7.5 + 11 / 2 = 13. Returning here
            // skips the number drawn after the switch.
            SymbolIcons::paint(painter, "checkmark", QRectF(7.5, 7.5, 11, 11), Qt::white, true);
            return;
        case State::current:
            painter.setPen(QPen(accent, 2));
            painter.setBrush(SetupDrawing::withAlpha(accent, 0.14));
            painter.drawEllipse(box);
            painter.setPen(accent);
            painter.setFont(ViewFonts::system(11, QFont::Bold));
            break;
        case State::upcoming:
            painter.setPen(QPen(setupPrimary(*this, 0.25), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box);
            painter.setPen(setupPrimary(*this, 0.5));
            painter.setFont(ViewFonts::system(11, QFont::Medium));
            break;
        }
        painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    State state_;
    int number_;
};

// The working hero's indeterminate progress.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Eight spokes, 45 degrees apart, run from 5 to 9 out from the centre at 11, 11. Saving
        // and restoring the painter keeps one spoke's rotation from adding to the next.
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(11, 11);
            painter.rotate(45.0 * i);
            // Alpha rises from 0.15 for the first spoke to 0.15 + 0.08 * 7 = 0.71 for the last.
            painter.setPen(QPen(setupPrimary(*this, 0.15 + 0.08 * i), 2.2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -5), QPointF(0, -9));
            painter.restore();
        }
    }
};

}  // namespace

SetupWindowView::SetupWindowView(FirstRunAutopilot& autopilot, QWidget* parent)
    : QWidget(parent), autopilot_(autopilot), settled_(FirstRunGuidance::checking()) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Both columns and their layouts must exist before the refresh() at the end of the
    // constructor, which fills them.
    sidebar_ = new Ground(0.035, 0, this);
    sidebar_->setFixedWidth(static_cast<int>(SetupWindowModel::kSidebarWidth));
    sidebarLayout_ = new QVBoxLayout(sidebar_);
    sidebarLayout_->setContentsMargins(24, 30, 24, 20);
    sidebarLayout_->setSpacing(0);
    row->addWidget(sidebar_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    TextTint::apply(divider, 0.1);
    row->addWidget(divider);
    // The detail area scrolls up and down when a long guidance (in fonts wider than the system's)
    // is taller than the page; otherwise it fills the page and the notices stand at its foot.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("detailScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new OverlayScrollBar(scroll));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    detail_ = new QWidget(scroll);
    detail_->setAutoFillBackground(false);
    detailLayout_ = new QVBoxLayout(detail_);
    detailLayout_->setContentsMargins(36, 34, 36, 20);
    detailLayout_->setSpacing(0);
    // The scroll area takes over `detail_`. Rebuilds empty and refill only its layout, so the
    // scroll area itself stays in place.
    scroll->setWidget(detail_);
    row->addWidget(scroll, 1);

    // The guidance goes through the pacer as it changes; everything else redraws on the next turn.
    std::weak_ptr<bool> alive = alive_;
    observers_.push_back(autopilot_.guidance.subscribe([this, alive, first = std::make_shared<bool>(true)](
                                                           const FirstRunGuidance& guidance) {
        if (alive.expired()) return;
        // The subscription calls back at once with the present value, which the end of the
        // constructor takes by itself. The flag sits behind a shared pointer because the lambda is
        // not mutable and could not change a plain captured bool.
        if (std::exchange(*first, false)) return;  // the current value: taken when shown
        settle(guidance);
    }));
    observers_.push_back(autopilot_.objectWillChange().subscribe([this, alive] {
        if (!alive.expired()) refresher_.schedule();
    }));
    // The first guidance skips the pacing: it goes straight into `settled_`, and a wait returned
    // by the pacer is not used.
    settled_ = autopilot_.guidance;
    pacer_.offer(SetupWindowModel::StatusKey::of(settled_), clock());
    refresh();
}

SetupWindowView::~SetupWindowView() { *alive_ = false; }

// Offers and promotions all take their time from here, so the pacer compares times of one clock.
double SetupWindowView::clock() const { return Platform::current().clock.uptime(); }

void SetupWindowView::showEvent(QShowEvent* event) {
    // Each time the view comes on screen it starts from the autopilot's guidance.
    settled_ = autopilot_.guidance;
    pacer_.offer(SetupWindowModel::StatusKey::of(settled_), clock());
    // While the view was off screen the autopilot may have moved on; refreshing before the base
    // handler replaces outdated widgets first.
    refresh();
    QWidget::showEvent(event);
}

// Asks the pacer whether a guidance may be shown now. No wait means that the matter is settled at
// once; a wait means that the present text stays and the view looks again when the time is over.
void SetupWindowView::settle(const FirstRunGuidance& guidance) {
    const auto key = SetupWindowModel::StatusKey::of(guidance);
    const auto wait = pacer_.offer(key, clock());
    if (!wait) {
        // The whole guidance is taken, not just its key, so new wait counters under an unchanged
        // status still move the progress bar. If the pacer shows another key, `settled_` is left
        // alone.
        if (pacer_.shown == key) settled_ = guidance;
        refresher_.schedule();
        return;
    }
    // Every delayed offer comes back on its own; it shows the autopilot's latest guidance.
    Platform::current().mainLoop.asyncAfter(*wait, [guard = QPointer<SetupWindowView>(this)] {
        // The main loop may run this after the view is gone; the guarded pointer is null then.
        if (!guard) return;
        guard->pacer_.promote(guard->clock());
        guard->settled_ = guard->autopilot_.guidance;
        guard->refresh();
    });
}

// The flow and panel come from the live guidance, while the texts of the guidance panel come from
// `settled_`. A finished step therefore ticks at once even when the wording is still being held
// back.
void SetupWindowView::refresh() {
    flow_ = SetupFlow::make(autopilot_.snapshot.get(), autopilot_.guidance);
    panel_ = SetupWindowModel::panel(flow_, autopilot_.guidance);
    // The autopilot publishes on every check; the view is rebuilt only when what it shows changed.
    Shown shown{flow_, panel_, settled_, autopilot_.pluginInstalledAt.get(), autopilot_.notices.get()};
    // Whatever the builders draw from must be part of Shown, or its change would leave old widgets
    // on screen. Skipping equal values also keeps a button from being replaced under the pointer
    // at every check.
    if (shown_ && *shown_ == shown) {
        updateCompletion();
        return;
    }
    shown_ = std::move(shown);
    rebuildSidebar();
    rebuildDetail();
    // Widgets made while the view is on screen stay hidden until shown.
    for (QLayout* layout : {static_cast<QLayout*>(sidebarLayout_), static_cast<QLayout*>(detailLayout_)}) {
        for (int i = 0; i < layout->count(); ++i) {
            // Showing the top widgets is enough: their children appear with them unless hidden
            // explicitly. Spacers have no widget and are passed over.
            if (auto* widget = layout->itemAt(i)->widget()) widget->show();
        }
    }
    updateCompletion();
}

// Starts the wait that marks setup as completed once all steps are done. It acts only when
// completeness changes, so repeated refreshes do not start the wait again.
void SetupWindowView::updateCompletion() {
    const bool complete = !flow_.current;
    if (completeKey_ == complete) return;
    completeKey_ = complete;
    // A change of the key cancels a running wait.
    const std::uint64_t generation = ++completionGeneration_;
    if (!complete) return;
    Platform::current().mainLoop.asyncAfter(
        SetupWindowModel::kCompletionWait, [guard = QPointer<SetupWindowView>(this), generation] {
            if (!guard || guard->completionGeneration_ != generation) return;
            UserDefaults::standard().set("setupCompleted", PlistValue(true));
        });
}

// Replaces the whole step list from `flow_`, so refresh() must have set the flow first. The object
// names given here are what sidebar() looks for.
void SetupWindowView::rebuildSidebar() {
    clear(sidebarLayout_);
    auto* header = label("Set up Kestrune", ViewFonts::system(17, QFont::DemiBold), 0.85, sidebar_);
    header->setObjectName("header");
    sidebarLayout_->addWidget(header);
    sidebarLayout_->addSpacing(22);
    const auto timeOfDay = [](double seconds) {
        return DateText::formatForUser(seconds, DateText::Style::none, DateText::Style::shortStyle);
    };
    for (SetupStep step : SetupFlow::order()) {
        const State state = flow_.state(step);
        const bool last = step == SetupStep::lightroom;
        auto* row = new QWidget(sidebar_);
        row->setObjectName("step");
        // 56 is the marker's 26 plus the connector's 30. The last step has no connector and needs
        // no such minimum.
        row->setMinimumHeight(last ? 0 : 56);
        auto* columns = new QHBoxLayout(row);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(12);
        columns->setAlignment(Qt::AlignTop);
        auto* left = new QVBoxLayout;
        left->setSpacing(0);
        left->addWidget(new StepMarker(state, SetupFlow::position(step), row), 0, Qt::AlignHCenter);
        if (!last) {
            // The line below a finished step is the accent colour at half alpha, fixed until the
            // next rebuild; below an open step it is a faint primary colour that follows the
            // appearance.
            auto* connector = state == State::done
                                  ? new Ground(SetupDrawing::withAlpha(SetupDrawing::accent(), 0.5), 0, row)
                                  : new Ground(0.12, 0, row);
            connector->setFixedSize(2, 30);
            left->addWidget(connector, 0, Qt::AlignHCenter);
        }
        columns->addLayout(left);
        auto* right = new QVBoxLayout;
        right->setContentsMargins(0, 3, 0, 0);
        right->setSpacing(2);
        auto* title = label(SetupWindowModel::stepTitle(step),
                            ViewFonts::system(13, state == State::current ? QFont::DemiBold : QFont::Normal),
                            state == State::upcoming ? 0.5 : 0.85, row);
        title->setObjectName("stepTitle");
        right->addWidget(title);
        // An unfinished step, or a plug-in step without an install time, has no detail and gets no
        // label, which sidebar() reports as none.
        if (auto detail = SetupWindowModel::detail(step, state, autopilot_.pluginInstalledAt.get(), timeOfDay)) {
            auto* line = label(*detail, ViewFonts::system(11), 0.5, row);
            line->setObjectName("stepDetail");
            right->addWidget(line);
        }
        right->addStretch(1);
        columns->addLayout(right, 1);
        sidebarLayout_->addWidget(row);
    }
    sidebarLayout_->addStretch(1);
}

// Makes the 60 x 60 tile at the top of a panel. A working tile shows the spinner and ignores the
// symbol; attention turns the tint red. Both flags are also kept in members, so they describe the
// tile built last.
QWidget* SetupWindowView::hero(const std::string& symbol, bool working, bool attention, QWidget* parent) {
    heroWorking_ = working;
    heroAttention_ = attention;
    const QColor tint = attention ? SetupDrawing::red() : SetupDrawing::accent();
    auto* box = new Ground(SetupDrawing::withAlpha(tint, 0.12), 16, parent);
    box->setFixedSize(60, 60);
    auto* centre = new QVBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    if (working) {
        centre->addWidget(new Spinner(box), 0, Qt::AlignCenter);
    } else {
        centre->addWidget(new SymbolView(symbol, 30, tint, false, box), 0, Qt::AlignCenter);
    }
    return box;
}

QPushButton* SetupWindowView::primaryButton(const std::string& title, std::function<void()> action, QWidget* parent) {
    auto* button = new QPushButton(QString::fromStdString(title), parent);
    button->setFont(ViewFonts::system(14, QFont::DemiBold));
    button->setMinimumWidth(200);
    button->setMinimumHeight(32);
    const QColor accent = SetupDrawing::accent();
    button->setStyleSheet("QPushButton { background: " + rgba(accent) +
                          "; color: white; border-radius: 8px; padding: 6px 16px; }");
    // The button is the connection's context object, so the action is dropped together with the
    // button when a rebuild deletes it.
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

// Builds the panel shared by the plug-in and Lightroom steps. Title, detail, progress and the
// proposed actions come from the paced `settled_`, so they change together; only the question
// whether an action is on offer goes to the live autopilot.
QWidget* SetupWindowView::guidancePanel(const std::string& symbol, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setMinimumHeight(280);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    using Level = FirstRunGuidance::Level;
    column->addWidget(hero(symbol, settled_.level == Level::working, settled_.level == Level::attention, panel));
    auto* title = label(settled_.title, ViewFonts::system(24, QFont::DemiBold), 0.85, panel);
    title->setObjectName("panelText");
    column->addWidget(title);
    // An empty detail gets no label, which would otherwise still take up the column's spacing.
    if (!settled_.detail.empty()) {
        auto* body = label(settled_.detail, ViewFonts::system(14), 0.55, panel);
        body->setMaximumWidth(400);
        body->setObjectName("panelText");
        column->addWidget(body);
    }
    // Without both counters there is no wait line, and neither the bar nor its text is made.
    if (auto wait = SetupWindowModel::waitLine(settled_)) {
        auto* block = new QWidget(panel);
        block->setMaximumWidth(300);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        auto* bar = new QProgressBar(block);
        bar->setObjectName("waitBar");
        bar->setRange(0, wait->total);
        bar->setValue(wait->value);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        lines->addWidget(bar);
        // Wrapping is off so that the counter text keeps to one line within the narrow block.
        auto* text = label(wait->text, ViewFonts::caption(), 0.5, block, false);
        text->setObjectName("panelText");
        lines->addWidget(text);
        column->addWidget(block);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(18);
    // A proposed action that the autopilot does not offer gets no button, so the row can hold two,
    // one or none.
    if (settled_.primary && autopilot_.offers(*settled_.primary)) {
        // The action is copied because `settled_` can be replaced before the click; the button
        // must perform what its own title says.
        const FirstRunAction action = *settled_.primary;
        buttons->addWidget(
            primaryButton(std::string(kestrune::label(action)), [this, action] { autopilot_.perform(action); }, panel));
    }
    if (settled_.secondary && autopilot_.offers(*settled_.secondary)) {
        const FirstRunAction action = *settled_.secondary;
        auto* secondary = new QPushButton(QString::fromStdString(std::string(kestrune::label(action))), panel);
        secondary->setFlat(true);
        secondary->setFont(ViewFonts::system(13, QFont::Medium));
        secondary->setStyleSheet("QPushButton { color: " + rgba(SetupDrawing::accent()) + "; border: none; }");
        QObject::connect(secondary, &QPushButton::clicked, secondary, [this, action] { autopilot_.perform(action); });
        buttons->addWidget(secondary);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return panel;
}

// Both variants use fixed texts instead of `settled_`, so a refusal appears without the pacer's
// delay. `refused` changes the tint, title and body; the button and the note stay the same.
QWidget* SetupWindowView::accessibilityPanel(bool refused, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(hero("lock.open.fill", false, refused, panel));
    auto* title = label(refused ? FirstRunGuidance::kPermissionRefused : "Let Kestrune work with Lightroom",
                        ViewFonts::system(24, QFont::DemiBold), 0.85, panel);
    title->setObjectName("panelText");
    column->addWidget(title);
    auto* body = label(refused ? "Kestrune is listed as allowed, but macOS refuses it. This happens after the app was "
                                 "updated or moved. In Accessibility settings switch Kestrune off and on again, or "
                                 "remove it with \u2013 and add it again."
                               : "Kestrune needs Accessibility to see Lightroom's controls and react to your keys. It "
                                 "never records what you type.",
                       ViewFonts::system(14), 0.55, panel);
    body->setMaximumWidth(400);
    body->setObjectName("panelText");
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addWidget(primaryButton("Open Accessibility Settings\u2026",
                                     [this] { autopilot_.perform(FirstRunAction::openAccessibilitySettings); }, panel));
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto* note = label("A small guide follows you in System Settings. Kestrune notices the change by itself and "
                       "brings you back.",
                       ViewFonts::caption(), 0.5, panel);
    note->setMaximumWidth(400);
    note->setObjectName("panelText");
    column->addWidget(note);
    column->addStretch(1);
    return panel;
}

// Shown when the flow has no open step. Its button finishes setup at once, without waiting for the
// delay in updateCompletion().
QWidget* SetupWindowView::completePanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(hero("checkmark.seal.fill", false, false, panel));
    auto* title = label("Setup complete", ViewFonts::system(24, QFont::DemiBold), 0.85, panel);
    title->setObjectName("panelText");
    column->addWidget(title);
    auto* body = label("Kestrune is connected to Lightroom. Open the Develop module: that is where it works. A few "
                       "quick tips start in Lightroom.",
                       ViewFonts::system(14), 0.55, panel);
    body->setMaximumWidth(400);
    body->setObjectName("panelText");
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(18);
    buttons->addWidget(primaryButton(kGoToLightroom, [] {
        // Observers of the notice already read setup as completed.
        UserDefaults::standard().set("setupCompleted", PlistValue(true));
        Platform::current().notifications.post(ShellNotifications::kestruneFinishSetup);
    }, panel));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return panel;
}

QWidget* SetupWindowView::noticeRow(const FirstRunNotice& notice, QWidget* parent) {
    auto* box = new Ground(0.05, 10, parent);
    box->setObjectName("notice");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    // This colour is computed once, when the row is made, unlike the ground behind it, which looks
    // its colour up at each paint.
    row->addWidget(new SymbolView("info.circle", 14, setupPrimary(*box, 0.5), false, box), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = label(notice.title, ViewFonts::system(12, QFont::DemiBold), 0.85, box);
    title->setObjectName("noticeTitle");
    column->addWidget(title);
    auto* text = label(notice.detailText(), ViewFonts::system(11), 0.55, box);
    text->setObjectName("noticeText");
    column->addWidget(text);
    auto* button = new QPushButton(QString::fromStdString(std::string(kestrune::label(notice.action))), box);
    button->setFont(ViewFonts::system(11));
    // Copied because `notice` refers to an entry of the autopilot's list, which may be replaced
    // before the button is clicked.
    const FirstRunAction action = notice.action;
    QObject::connect(button, &QPushButton::clicked, button, [this, action] { autopilot_.perform(action); });
    column->addWidget(button, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    return box;
}

// Replaces the open panel and the notices below it. `panel_` and `settled_` must be up to date,
// which refresh() sees to.
void SetupWindowView::rebuildDetail() {
    clear(detailLayout_);
    // The switch has a case for each Panel value. A new value needs one too, since the pointer is
    // used right after it.
    QWidget* panel = nullptr;
    switch (panel_) {
    case PanelKind::plugin:
    case PanelKind::lightroom: panel = guidancePanel(SetupWindowModel::guidanceSymbol(panel_), detail_); break;
    case PanelKind::accessibility: panel = accessibilityPanel(false, detail_); break;
    case PanelKind::accessibilityRefused: panel = accessibilityPanel(true, detail_); break;
    case PanelKind::complete: panel = completePanel(detail_); break;
    }
    panel->setObjectName("panel");
    detailLayout_->addWidget(panel);
    // The stretch takes up spare height and pushes the notices to the foot of the page; the
    // spacing after it keeps 12 between them and the panel when there is none to spare.
    detailLayout_->addStretch(1);
    detailLayout_->addSpacing(12);
    for (const auto& notice : autopilot_.notices.get()) detailLayout_->addWidget(noticeRow(notice, detail_));
}

// Reads the step titles and details from the widgets themselves, so it gives what is on screen and
// not what the flow would say now. Rows come in the order in which they were added.
std::vector<std::pair<std::string, std::optional<std::string>>> SetupWindowView::sidebar() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> rows;
    // Only direct children count as rows; the labels inside are then looked up row by row, so a
    // title is never paired with another step's detail.
    for (auto* row : sidebar_->findChildren<QWidget*>("step", Qt::FindDirectChildrenOnly)) {
        auto* title = row->findChild<QLabel*>("stepTitle");
        auto* detail = row->findChild<QLabel*>("stepDetail");
        if (!title) continue;
        rows.emplace_back(title->text().toStdString(),
                          detail ? std::optional<std::string>(detail->text().toStdString()) : std::nullopt);
    }
    return rows;
}

// Gives the texts of the open panel, including the wait line if there is one, and an empty list
// when no panel is found. Button titles and notices are left out.
std::vector<std::string> SetupWindowView::panelTexts() const {
    std::vector<std::string> texts;
    auto* panel = detail_->findChild<QWidget*>("panel", Qt::FindDirectChildrenOnly);
    if (!panel) return texts;
    for (auto* text : panel->findChildren<QLabel*>("panelText")) texts.push_back(text->text().toStdString());
    return texts;
}

// Searches the whole detail area, so the buttons of notices are found as well as the panel's. The
// title must match exactly; if two buttons share it the first one found is returned, and null if
// there is none.
QPushButton* SetupWindowView::button(const std::string& title) const {
    for (auto* candidate : detail_->findChildren<QPushButton*>()) {
        if (candidate->text().toStdString() == title) return candidate;
    }
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> SetupWindowView::noticeTexts() const {
    std::vector<std::pair<std::string, std::string>> texts;
    for (auto* notice : detail_->findChildren<QWidget*>("notice", Qt::FindDirectChildrenOnly)) {
        auto* title = notice->findChild<QLabel*>("noticeTitle");
        auto* text = notice->findChild<QLabel*>("noticeText");
        // noticeRow() gives every box both labels, and the two are used here without a null check;
        // a notice built without one of them would break this.
        texts.emplace_back(title->text().toStdString(), text->text().toStdString());
    }
    return texts;
}

}  // namespace kestrune
