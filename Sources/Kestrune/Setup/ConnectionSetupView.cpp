/*
 * Shows the connection state in one of two forms: during initial setup it embeds the setup
 * window's view, otherwise it draws the status block, steps and notices itself. Changes in the
 * autopilot schedule the rebuilder. `rebuild` collects the current values, makes a page from them
 * and replaces the content only when more than the time of the last check differs. During initial
 * setup, later values are only stored, and `page` turns them into a page when asked. Clicks go
 * through `press` to the autopilot or to the platform.
 */
#include "Kestrune/Setup/ConnectionSetupView.hpp"

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Setup/StatusBadge.hpp"
#include "Kestrune/Interface/RoundedBackground.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Interface/SettingsHelp.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Setup/SetupWindowView.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace kestrune {
namespace {

QColor orange() { return QColor::fromRgbF(1.0, 0.584, 0.0); }
QColor green() { return QColor::fromRgbF(0.204, 0.780, 0.349); }

// Changes only the text colour in a copy of the palette and sets it back, so the other roles keep
// their values.
void tint(QWidget* view, QColor colour) {
    QPalette colours = view->palette();
    colours.setColor(QPalette::WindowText, colour);
    view->setPalette(colours);
}

// Sets the alpha on the view's present text colour, so it must come after any `tint`, which would
// replace the faded colour.
void fade(QWidget* view, double alpha) {
    QColor text = view->palette().color(QPalette::WindowText);
    text.setAlphaF(alpha);
    tint(view, text);
}

QLabel* setupText(const std::string& value, const QFont& font, QWidget* parent, bool wrap = true) {
    auto* view = new QLabel(QString::fromStdString(value), parent);
    view->setFont(font);
    view->setWordWrap(wrap);
    return view;
}

// A label with a leading symbol, in one colour.
QWidget* symbolLabel(const std::string& symbol, const std::string& value, QColor colour, const QFont& font, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* icon = new QLabel(row);
    icon->setPixmap(SymbolIcons::pixmap(symbol, 13, colour, false));
    auto* label = setupText(value, font, row);
    tint(label, colour);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

// The layout is set before `rebuild` runs, because `drawContent` adds the content to it. Building
// at once means that the view has content when the constructor returns.
ConnectionSetupView::ConnectionSetupView(bool isInitialSetup, FirstRunAutopilot& autopilot, QWidget* parent)
    : QWidget(parent), isInitialSetup_(isInitialSetup), autopilot_(autopilot) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only schedules: the values are read in `rebuild`, so this handler does not depend on what
    // has been stored when the signal arrives.
    changes_ = autopilot_.objectWillChange().subscribe([this] { rebuilder_.schedule(); });
    snapshots_ = autopilot_.snapshot.subscribe([this](const std::optional<ConnectionSnapshot>& snapshot) {
        // The first delivery is not reported here; `showEvent` reports the snapshot held when the
        // view appears. The flag is cleared before the other checks, so it marks the first
        // delivery even if that one is empty.
        bool first = firstSnapshotDelivery_;
        firstSnapshotDelivery_ = false;
        if (first || !isInitialSetup_ || !snapshot) return;
        AnalyticsService::shared().observe(*snapshot);
    });
    rebuild();
}

// The tick comes before the snapshot is read, so what is reported is the state held after it.
// Outside initial setup nothing is reported.
void ConnectionSetupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    autopilot_.tick(true);
    if (isInitialSetup_ && autopilot_.snapshot.get()) AnalyticsService::shared().observe(*autopilot_.snapshot.get());
}

void ConnectionSetupView::openLightroom() {
    auto& platform = Platform::current();
    // Without an installed Lightroom neither the event nor the launch happens.
    if (!platform.workspace.urlForApplication(LightroomClassic::kBundleIdentifier)) return;
    // Recorded before the launch, so it counts requests and not successful starts.
    AnalyticsService::shared().action(AnalyticsName::lightroomRequested, AnalyticsAction::none, AnalyticsOutcome::none);
    platform.workspace.openApplication(LightroomClassic::kBundleIdentifier, true);
}

// Carries out a click by the button's kind. A `perform` button without an action does nothing.
void ConnectionSetupView::press(const ConnectionPageModel::Button& button) {
    switch (button.kind) {
    case ConnectionPageModel::Button::Kind::perform:
        if (button.action) autopilot_.perform(*button.action);
        break;
    case ConnectionPageModel::Button::Kind::openLightroom: openLightroom(); break;
    case ConnectionPageModel::Button::Kind::showPluginFolder:
        // Either function may be unset, so both are tested before the folder is asked for and
        // shown. The tick below runs in either case.
        if (autopilot_.env.reveal && autopilot_.env.pluginFolder) {
            autopilot_.env.reveal(autopilot_.env.pluginFolder());
        }
        autopilot_.tick(true);
        break;
    }
}

// Searches all descendants, including those of an embedded setup view, for an exact title. The
// first match wins when titles repeat, and the result is null when there is none.
QWidget* ConnectionSetupView::button(const std::string& title) const {
    for (auto* candidate : findChildren<QPushButton*>()) {
        if (candidate->text().toStdString() == title) return candidate;
    }
    return nullptr;
}

QWidget* ConnectionSetupView::makeButton(const ConnectionPageModel::Button& model, QWidget* parent) {
    auto* view = new QPushButton(QString::fromStdString(model.title), parent);
    view->setEnabled(model.enabled);
    view->setDefault(model.prominent);
    view->setProperty("prominent", model.prominent);
    // Captures the button's model by value: `page_` can be replaced while the button lives, and a
    // reference into it would then dangle.
    QObject::connect(view, &QPushButton::clicked, this, [this, model] { press(model); });
    return view;
}

// Reads `page_`, so the new page must be stored before this is called.
QWidget* ConnectionSetupView::makeStatusBlock() {
    const auto& status = page_.status;
    auto* block = new QWidget(content_);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);
    row->addWidget(new StatusBadge(status.level, 26, block), 0, Qt::AlignTop);
    // Has no parent until it joins the row at the end; the widgets put into it are therefore
    // parented to the block explicitly.
    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    auto* title = setupText(status.title, ViewFonts::title3(), block);
    // The primary colour needs no tint, as the label already has the palette's text colour.
    if (status.titleColour == ConnectionPageModel::TitleColour::orange) tint(title, orange());
    if (status.titleColour == ConnectionPageModel::TitleColour::green) tint(title, green());
    column->addWidget(title);
    if (status.detail) column->addWidget(setupText(*status.detail, ViewFonts::body(), block));
    if (status.progress) {
        auto* waiting = new QWidget(block);
        waiting->setMaximumWidth(360);
        auto* stack = new QVBoxLayout(waiting);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        auto* bar = new QProgressBar(waiting);
        // A value of 15 with a total of 60 fills a quarter of the bar. A total of 0 would make Qt
        // show a busy indicator instead.
        bar->setRange(0, status.progress->total);
        bar->setValue(status.progress->value);
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        auto* caption = setupText(status.progress->text, ViewFonts::caption(), waiting);
        fade(caption, 0.6);
        stack->addWidget(bar);
        stack->addWidget(caption);
        column->addWidget(waiting);
    }
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    for (const auto& button : status.buttons) buttons->addWidget(makeButton(button, block));
    buttons->addStretch(1);
    column->addLayout(buttons);
    if (status.lastChecked) {
        auto* checked = setupText(*status.lastChecked, ViewFonts::caption2(), block);
        fade(checked, 0.4);
        column->addWidget(checked);
        // Remembered so that `rebuild` can change this line alone without redrawing the page.
        lastChecked_ = checked;
    }
    row->addLayout(column, 1);
    return block;
}

// The state is turned into a text, symbol and colour by the page model; only the actual shade is
// chosen here, with a fixed grey for the secondary colour.
QWidget* ConnectionSetupView::makeStep(const ConnectionPageModel::Step& step, QWidget* parent) {
    auto* section = new CompactSettingsSection(step.title, parent);
    auto look = ConnectionPageModel::stepStatus(step.state);
    QColor colour = look.colour == ConnectionPageModel::StepStatus::Colour::green    ? green()
                    : look.colour == ConnectionPageModel::StepStatus::Colour::orange ? orange()
                                                                                     : QColor(128, 128, 128);
    section->content()->addWidget(symbolLabel(look.symbol, look.text, colour, ViewFonts::body(), section));
    section->content()->addWidget(new SettingsInfoRow(step.rowTitle, step.value, step.explanation, section));
    if (step.note) {
        auto* note = symbolLabel("checkmark.circle", *step.note, QColor(128, 128, 128), ViewFonts::caption(), section);
        section->content()->addWidget(note);
    }
    // Aligned left, so the button keeps its natural width instead of stretching across the
    // section.
    if (step.button) section->content()->addWidget(makeButton(*step.button, section), 0, Qt::AlignLeft);
    return section;
}

QWidget* ConnectionSetupView::makeNotice(const ConnectionPageModel::Notice& notice, QWidget* parent) {
    // The system orange at 12 %, corners of radius 9.
    QColor fill = orange();
    // Changes a local copy; the title below asks for the colour again and gets it opaque.
    fill.setAlphaF(0.12);
    auto* box = new RoundedBackground(fill, 9, parent);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);
    QFont titleFont = ViewFonts::callout();
    titleFont.setBold(true);
    stack->addWidget(symbolLabel("info.circle.fill", notice.title, orange(), titleFont, box));
    stack->addWidget(setupText(notice.detail, ViewFonts::caption(), box));
    stack->addWidget(makeButton(notice.button, box), 0, Qt::AlignLeft);
    return box;
}

ConnectionSetupView::Values ConnectionSetupView::currentValues() const {
    Values values;
    values.input.snapshot = autopilot_.snapshot.get();
    values.input.guidance = autopilot_.guidance;
    values.input.notices = autopilot_.notices;
    values.input.lastChecked = autopilot_.lastChecked.get();
    values.input.pluginInstalledAt = autopilot_.pluginInstalledAt.get();
    // One answer per action, in the order of `allFirstRunActions`. `makePage` looks them up by
    // position and depends on that order.
    for (FirstRunAction action : allFirstRunActions()) values.offered.push_back(autopilot_.offers(action));
    return values;
}

// Works from the given values alone and not from the autopilot, so stored values can be turned
// into a page later.
ConnectionPageModel ConnectionSetupView::makePage(const Values& values) {
    ConnectionPageModel page = ConnectionPageModel::make(values.input);
    // Actions that cannot be carried out here (a download without a download page) get no button.
    const auto& actions = allFirstRunActions();
    // Removes a button only when its action is listed and not offered: an action third in the list
    // goes when `offered[2]` is false. Buttons without an action, or with one not in the list,
    // stay.
    std::erase_if(page.status.buttons, [&](const ConnectionPageModel::Button& button) {
        if (!button.action) return false;
        const auto at = std::find(actions.begin(), actions.end(), *button.action);
        return at != actions.end() && !values.offered[static_cast<std::size_t>(at - actions.begin())];
    });
    return page;
}

// Makes the page from stored values on the first request and then drops them, so further calls
// return the same page without new work.
const ConnectionPageModel& ConnectionSetupView::page() const {
    if (pending_) {
        page_ = makePage(*pending_);
        pending_.reset();
    }
    return page_;
}

void ConnectionSetupView::rebuild() {
    // The setup window follows setup by itself and keeps its pacing and completion wait.
    if (isInitialSetup_ && content_) {
        // Each call overwrites the stored values, so `page` sees only the latest. The content on
        // screen is left alone.
        pending_ = currentValues();
        return;
    }
    // Stored values are older than those read next; left in place, they would make `page`
    // overwrite the new page.
    pending_.reset();
    ConnectionPageModel next = makePage(currentValues());
    if (content_ && !isInitialSetup_) {
        // Most checks change no more than the time of the check: the page stays, its line follows.
        ConnectionPageModel shown = page_;
        // Gives the shown page the new time before comparing, so the comparison covers everything
        // but the time. Going from 14:05:10 to 14:05:40 only changes the label's text, and the
        // list keeps its scroll position.
        shown.status.lastChecked = next.status.lastChecked;
        // If the line appears or disappears, a label must be added or removed, which needs a full
        // redraw.
        if (shown == next && (page_.status.lastChecked.has_value() == next.status.lastChecked.has_value())) {
            if (lastChecked_ && next.status.lastChecked) lastChecked_->setText(QString::fromStdString(*next.status.lastChecked));
            page_ = std::move(next);
            return;
        }
    }
    page_ = std::move(next);
    drawContent();
}

// Replaces the whole content. On the first call `content_` is null and deleting it does nothing.
void ConnectionSetupView::drawContent() {
    delete content_;
    // The label was a child of the deleted content, so the pointer must be cleared.
    // `makeStatusBlock` sets it again only when a time is known.
    lastChecked_ = nullptr;
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (isInitialSetup_) {
        // This view works from the autopilot directly, so `page_` has no part in what it shows.
        stack->addWidget(new SetupWindowView(autopilot_, content_));
    } else {
        stack->addWidget(makeStatusBlock());
        auto* divider = new QFrame(content_);
        divider->setFrameShape(QFrame::HLine);
        stack->addWidget(divider);
        if (page_.showsSteps) {
            auto* scroll = new QScrollArea(content_);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            // Always visible, so the width left for the sections does not change with the height
            // of the list.
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* list = new QWidget(scroll);
            auto* items = new QVBoxLayout(list);
            items->setContentsMargins(12, 12, 12, 12);
            items->setSpacing(12);
            for (const auto& step : page_.steps) items->addWidget(makeStep(step, list));
            for (const auto& notice : page_.notices) items->addWidget(makeNotice(notice, list));
            // Takes up the spare height, so a short list stays at the top.
            items->addStretch(1);
            scroll->setWidget(list);
            stack->addWidget(scroll, 1);
        } else {
            // Without steps the stretch takes the list's place and keeps the status block at the
            // top.
            stack->addStretch(1);
        }
    }
    layout()->addWidget(content_);
    // The view may already be on screen when the content is replaced, so the new widget is shown
    // explicitly.
    content_->show();
}

}  // namespace kestrune
