/*
 * Builds the shortcut editor page and keeps its widgets in step with a shared model. Control flows
 * one way: a click or a typed search changes the model, the model announces the change, and the
 * scheduled refresh() writes the new state back into the toolbar, the list and the hint banner.
 * The list asks for its row widgets through callbacks that look up items_ by row id, so refresh()
 * has to fill items_ and itemIndex_ before it hands over the rows. Scrolling to a requested row is
 * a timer animation that ends by clearing the request in the model. Showing and hiding the page
 * tell the model when a visit begins and ends.
 */
#include "Kestrune/ShortcutEditor/ShortcutEditorPage.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/ShortcutEditor/AssignmentLine.hpp"
#include "Kestrune/ShortcutEditor/AssignmentRowStyle.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"
#include "Kestrune/ShortcutEditor/ShortcutListView.hpp"
#include "Kestrune/ShortcutEditor/ShortcutMenuAnchor.hpp"
#include "Kestrune/ShortcutEditor/ShortcutPresetBarView.hpp"
#include "Kestrune/ShortcutEditor/ShortcutSearchBox.hpp"
#include "Kestrune/ShortcutEditor/ShortcutToolbarButtons.hpp"
#include "Kestrune/ShortcutEditor/ShortcutToolbarStyle.hpp"
#include "Platform/Platform.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrune {
namespace {

using Palette = ShortcutEditorPalette;

// The list panel: the control background in a rounded rectangle, its border one device pixel wide.
class ListPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double border = ShortcutToolbarStyle::borderWidth(devicePixelRatioF());
        const double radius = ShortcutToolbarStyle::kPanelRadius;
        // A pen stroke is centred on its path, so the path moves in by half the border and the
        // whole stroke stays inside the widget. A border of 0.5 gives an inset of 0.25, and the
        // line covers 0 to 0.5.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setPen(QPen(Palette::primary(this, ShortcutToolbarStyle::kPanelBorder), border));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(box, radius, radius);
    }
};

// The 10 pt fade under the column header: the panel's colour at the top, clear at the bottom.
class TopFade : public QWidget {
public:
    explicit TopFade(QWidget* parent) : QWidget(parent) {
        // The fade lies over the first rows of the list, so mouse events have to pass through it
        // to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(int(ShortcutToolbarStyle::kTopFadeHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient fade(0, 0, 0, height());
        QColor top = palette().color(QPalette::Base);
        fade.setColorAt(0, top);
        // The lower stop is the same colour with zero alpha, so only the opacity changes on the
        // way down.
        top.setAlphaF(0);
        fade.setColorAt(1, top);
        painter.fillRect(rect(), fade);
    }
};

// A rounded fill in the primary colour at `alpha`, inset from the widget's edges: the
// Configured/All switch's box and the hint banner's plate.
class RoundedFill : public QWidget {
public:
    // The inset moves only the painted shape. A layout inside the widget has to add the same inset
    // to its own margins to keep its content on the fill.
    RoundedFill(QWidget* parent, double alpha, QMarginsF inset, double radius)
        : QWidget(parent), alpha_(alpha), inset_(inset), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::primary(this, alpha_));
        painter.drawRoundedRect(QRectF(rect()).marginsRemoved(inset_), radius_, radius_);
    }

private:
    double alpha_;
    QMarginsF inset_;
    double radius_;
};

// The banner's "info.circle": a thin circle with an "i", in the secondary colour.
class InfoIcon : public QWidget {
public:
    explicit InfoIcon(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Palette::primary(this, 0.6);
        painter.setPen(QPen(colour, 1.2));
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        // The stem of the "i". Its dot is a single point, which the round cap turns into a disc as
        // wide as the pen.
        painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.5));
        painter.drawPoint(QPointF(8, 4.8));
    }
};

QLabel* columnTitle(const char* text, int width, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(shortcutEnglish(text)), parent);
    label->setAlignment(Qt::AlignCenter);
    // A width of 0 leaves the title free to stretch, as the description column does.
    if (width > 0) label->setFixedWidth(width);
    return label;
}

// Gives the key shared by itemIndex_ and the list's rows. A show-more item with id "x" and 12
// remaining becomes "x#12", and at 8 remaining it is "x#8", a different row to the list.
std::string listRowID(const ShortcutListItem& item) {
    // A show-more row is made anew when its count changes.
    if (const auto* more = std::get_if<ShortcutListItem::More>(&item.value)) return item.id() + "#" + std::to_string(more->remaining);
    return item.id();
}

}  // namespace

// commands_ and rows_ are built from the member model_, because the parameter has been moved from
// by then.
ShortcutEditorPage::ShortcutEditorPage(std::shared_ptr<KeyboardAssignmentsModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), commands_(model_), rows_(model_) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);

    // The preset bar, acting through the preset commands.
    const KeyboardPresetCommands* commands = &commands_;
    // The actions hold a plain pointer to commands_, a member of this page. They must not be
    // called after the page is gone, which is why they are given to a bar that is the page's
    // child.
    ShortcutPresetBar::Actions actions;
    actions.select = [commands](const std::string& id) { commands->select(id); };
    actions.duplicate = [commands](const std::string& id) { commands->duplicate(id); };
    actions.createFromCurrent = [commands](const std::string& name) { commands->createFromCurrent(name); };
    actions.rename = [commands](const std::string& id, const std::string& name) { commands->rename(id, name); };
    actions.confirmDelete = [commands](const KeyboardPreset& preset) { commands->confirmDelete(preset); };
    actions.importFile = [commands] { commands->importFile(); };
    actions.exportFile = [commands](const std::string& id) { commands->exportFile(id); };
    presetBar_ = new ShortcutPresetBarView(model_->presets(), std::move(actions), this);
    layout->addWidget(presetBar_);

    // The toolbar row.
    std::weak_ptr<KeyboardAssignmentsModel> weak = model_;
    // In the handlers below, "page" is the locked model and not this widget. They hold it weakly,
    // so a widget's callback does not keep the model alive, and each does nothing once the model
    // is gone.
    toolbar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(kSpacing);
    search_ = new ShortcutSearchBox(
        [weak] {
            auto page = weak.lock();
            return page ? page->search() : std::string();
        },
        [weak](const std::string& text) {
            if (auto page = weak.lock()) page->setSearch(text);
        },
        toolbar_);
    bar->addWidget(search_);
    bar->addStretch(1);
    segments_ = new RoundedFill(toolbar_, 0.035, {}, 8);
    auto* segmentLayout = new QHBoxLayout(segments_);
    segmentLayout->setContentsMargins(2, 2, 2, 2);
    segmentLayout->setSpacing(2);
    configured_ = new ShortcutModeButton(shortcutEnglish("Configured"), segments_);
    all_ = new ShortcutModeButton(shortcutEnglish("All commands"), segments_);
    segmentLayout->addWidget(configured_);
    segmentLayout->addWidget(all_);
    bar->addWidget(segments_);
    filter_ = new ShortcutRoundButton(ShortcutRoundButton::Glyph::filter, model_->filterHelp(), toolbar_);
    bar->addWidget(filter_);
    auto* history = new QHBoxLayout();
    history->setSpacing(4);
    undo_ = new ShortcutRoundButton(ShortcutRoundButton::Glyph::undo, shortcutEnglish("Undo"), toolbar_);
    redo_ = new ShortcutRoundButton(ShortcutRoundButton::Glyph::redo, shortcutEnglish("Redo"), toolbar_);
    history->addWidget(undo_);
    history->addWidget(redo_);
    bar->addLayout(history);
    more_ = new ShortcutRoundButton(ShortcutRoundButton::Glyph::more, ShortcutMoreButton::kTitle, toolbar_);
    bar->addWidget(more_);
    layout->addWidget(toolbar_);

    connect(configured_, &QAbstractButton::clicked, this, [weak] {
        if (auto page = weak.lock()) page->selectFilter(KeyboardAssignmentsModel::Filter::mine);
    });
    connect(all_, &QAbstractButton::clicked, this, [weak] {
        if (auto page = weak.lock()) page->selectFilter(KeyboardAssignmentsModel::Filter::all);
    });
    // The menu is made at the click, so it shows the filter state of that moment.
    connect(filter_, &QAbstractButton::clicked, this, [this] { popUp(filter_, model_->filterMenu(), false); });
    connect(undo_, &QAbstractButton::clicked, this, [weak] {
        if (auto page = weak.lock()) page->undo().undo();
    });
    connect(redo_, &QAbstractButton::clicked, this, [weak] {
        if (auto page = weak.lock()) page->undo().redo();
    });
    connect(more_, &QAbstractButton::clicked, this, [this, weak] {
        popUp(more_,
              ShortcutMoreButton::makeMenu([weak] {
                  // Choosing the menu item only places the question in the model's dialog, the
                  // same property that dialogHost_ is given further down.
                  if (auto page = weak.lock()) page->dialog = page->resetDialog();
              }),
              true);
    });

    // The list panel: column header, list and hint banner.
    panel_ = new ListPanel(this);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    header_ = new AssignmentLine(panel_);
    header_->setContentsMargins(10, 0, 10 + 20, 0);
    header_->setKey(columnTitle("Key", int(AssignmentRowStyle::kKeycapWidth), header_));
    header_->setLightroom(columnTitle("Lightroom", int(AssignmentRowStyle::kKeycapWidth), header_));
    header_->setDescription(columnTitle("Description", 0, header_));
    header_->setControls(columnTitle("Actions", int(AssignmentRowStyle::kControlsColumn), header_));
    header_->setFont(Palette::systemFont(12, QFont::Medium));
    Palette::makeSecondary(header_);
    panelLayout->addWidget(header_);

    // The first callback makes the widget for a row, the second brings an existing one up to date.
    // Both go through itemIndex_ to the items of the latest refresh(), and an id that is not there
    // yields no widget. In the second, false means that the widget no longer fits its item, and a
    // widget that is not a ShortcutRowWidget is kept as it is.
    list_ = new ShortcutListView(
        [this](const ShortcutListView::Row& row, QWidget* parent) -> QWidget* {
            auto found = itemIndex_.find(row.id);
            if (found == itemIndex_.end()) return nullptr;
            return rows_.make(items_[found->second], parent);
        },
        [this](const ShortcutListView::Row& listed, QWidget* widget) {
            auto* row = dynamic_cast<ShortcutRowWidget*>(widget);
            if (!row) return true;
            // A widget made for another form of the item (same id) is made anew.
            auto found = itemIndex_.find(listed.id);
            if (found != itemIndex_.end() && row->item() && *row->item() != items_[found->second]) return false;
            if (row->fades()) Palette::setOpacity(row, model_->fadeOpacity(row->fadeGroup()));
            row->refresh();
            return true;
        },
        panel_);
    list_->setVerticalScrollBar(new OverlayScrollBar(list_));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list draws on the panel's ground. No style sheet here: a styled scroll area takes the
    // application's colours at polish time and its rows would keep them when the window's
    // appearance changes.
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->onScrolled([weak, this](double top, double bottom) {
        auto page = weak.lock();
        if (!page) return;
        (void)top;
        // offsetOf() reports a missing row as a negative number. trim() takes an empty optional
        // for that case, so a list without the spacer row is not mistaken for one with the spacer
        // at a negative offset.
        const int spacer = list_->offsetOf("spacer");
        page->scrollRoom->trim(spacer < 0 ? std::nullopt : std::optional<double>(spacer), bottom);
    });
    panelLayout->addWidget(list_, 1);
    fade_ = new TopFade(panel_);

    banner_ = new RoundedFill(panel_, 0.06, QMarginsF(10, 8, 10, 8), 9);
    auto* bannerLayout = new QHBoxLayout(banner_);
    // Each margin is the plate's inset plus the padding inside it: 10 + 12 at the sides and 8 + 8
    // above and below. Changing the inset of banner_ means changing the first number of each sum
    // too.
    bannerLayout->setContentsMargins(10 + 12, 8 + 8, 10 + 12, 8 + 8);
    bannerLayout->setSpacing(8);
    bannerLayout->addWidget(new InfoIcon(banner_), 0, Qt::AlignTop);
    hintLabel_ = new QLabel(banner_);
    hintLabel_->setWordWrap(true);
    bannerLayout->addWidget(hintLabel_, 1);
    hintClose_ = new QToolButton(banner_);
    hintClose_->setText(QString::fromUtf8("\u2715"));
    hintClose_->setAutoRaise(true);
    hintClose_->setAccessibleName("Close");
    bannerLayout->addWidget(hintClose_, 0, Qt::AlignTop);
    // The click only clears the hint in the model; it is refresh() that hides the banner.
    connect(hintClose_, &QToolButton::clicked, this, [weak] {
        if (auto page = weak.lock()) page->setActiveHint(std::nullopt);
    });
    panelLayout->addWidget(banner_);
    banner_->hide();
    layout->addWidget(panel_, 1);

    dialogHost_ = std::make_unique<KestruneDialogHost>(model_->dialog, this);

    // Keyboard order: search, segments, filter, undo, redo, more, then the list's fields and switches.
    setTabOrder(search_->field(), search_->captureButton());
    setTabOrder(search_->captureButton(), configured_);
    setTabOrder(configured_, all_);
    setTabOrder(all_, filter_);
    setTabOrder(filter_, undo_);
    setTabOrder(undo_, redo_);
    setTabOrder(redo_, more_);

    // The end of a group toggle takes the keyboard focus from a key field of this page.
    QPointer<ShortcutEditorPage> self(this);
    model_->resignRecorderFocus = [self] {
        auto* focused = QApplication::focusWidget();
        if (self && focused && self->isAncestorOf(focused) && dynamic_cast<ShortcutRecorder::RecorderButton*>(focused)) {
            focused->clearFocus();
        }
    };
    // The undo history and the scroll room announce their changes separately from the model, so
    // each needs its own subscription; without the second, the Undo and Redo buttons would not
    // follow the history. All three only schedule a refresh.
    observers_.push_back(model_->objectWillChange().subscribe([this] { refresher_.schedule(); }));
    observers_.push_back(model_->undo().objectWillChange().subscribe([this] { refresher_.schedule(); }));
    observers_.push_back(model_->scrollRoom->objectWillChange().subscribe([this] { refresher_.schedule(); }));
    // Fills the page at once, without waiting for a first change in the model.
    refresh();
}

// The model is shared and can outlive the page, so the callback placed in it is taken back. The
// subscriptions capture this page as a plain pointer and have to go before its members do.
ShortcutEditorPage::~ShortcutEditorPage() {
    model_->resignRecorderFocus = nullptr;
    observers_.clear();
    if (revealTimer_) revealTimer_->cancel();
}

// isVisibleTo() asks whether the banner would show if the page did, so the answer is also right
// while the page itself is hidden.
QWidget* ShortcutEditorPage::hintBanner() const { return banner_->isVisibleTo(this) ? banner_ : nullptr; }

double ShortcutEditorPage::borderWidth() const { return ShortcutToolbarStyle::borderWidth(devicePixelRatioF()); }

// The order matters: items first, then the row maker, the index and the rows, and only then the
// scroll position and a reveal, which both depend on the new list.
void ShortcutEditorPage::refresh() {
    auto& page = *model_;
    // The list: the menu index, the listable commands, the items.
    auto menuIndex = page.menu().presentationIndex();
    // The listable commands depend only on the catalog, the stored keys and the menus: worked out
    // again only when one of them changed.
    if (!listable_ || listable_->catalog != page.catalog.get() || listable_->bindings != page.bindings.get() ||
        listable_->entries != page.menu().entries.get()) {
        // The three inputs are stored beside the result, so that the next refresh can tell whether
        // it still holds.
        listable_ = Listable{page.catalog.get(), page.bindings.get(), page.menu().entries.get(), page.listableCommands(menuIndex)};
    }
    const auto& commands = listable_->commands;
    items_ = page.listItems(commands, menuIndex);
    // menuIndex is moved away here, so listItems() has to read it before. The row maker must be
    // prepared before it is asked for heights below and for widgets by the list.
    rows_.prepare(commands, std::move(menuIndex));
    itemIndex_.clear();
    std::vector<ShortcutListView::Row> rows;
    rows.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string id = listRowID(items_[i]);
        // The index stores the position in items_, which can differ from the position among the
        // rows. For ids A, B, A, C it holds A at 0, B at 1 and C at 3, while the list gets three
        // rows; the first item with an id wins.
        if (!itemIndex_.emplace(id, i).second) continue;  // an id shown once
        rows.push_back({id, rows_.height(items_[i])});
    }
    list_->setRows(std::move(rows));
    // A new query shows its results from the top, its best match first, wherever the list stood.
    if (page.search() != listedSearch_) {
        // Remembered so that later refreshes with the same query leave the user's scroll position
        // alone.
        listedSearch_ = page.search();
        list_->verticalScrollBar()->setValue(0);
    }

    // The toolbar.
    search_->refresh();
    // The selection is taken from the model and not from the click, so it also follows a filter
    // changed elsewhere.
    configured_->setSelected(page.filter() == KeyboardAssignmentsModel::Filter::mine);
    all_->setSelected(page.filter() == KeyboardAssignmentsModel::Filter::all);
    filter_->setActive(page.filterActive());
    filter_->setToolTip(QString::fromStdString(page.filterHelp()));
    filter_->setAccessibleName(QString::fromStdString(page.filterHelp()));
    undo_->setEnabled(page.undo().canUndo.get());
    redo_->setEnabled(page.undo().canRedo.get());

    // The hint banner.
    if (const auto& hint = page.activeHint()) {
        hintLabel_->setText(QString::fromStdString(*hint));
        banner_->show();
    } else {
        banner_->hide();
    }
    // Runs after setRows(), since the target's offset is looked up in the new list. The target
    // stays set until the scroll finishes, so another refresh in between starts it again from the
    // current position.
    if (const auto& target = page.revealTarget.get()) reveal(*target);
    // QRect::bottom() is the last row of pixels inside the rectangle: a header 24 high at 0 has
    // its bottom at 23, so the fade starts at 24. The viewport's width keeps it off a scroll bar
    // placed beside the viewport.
    fade_->setGeometry(0, header_->geometry().bottom() + 1, list_->viewport()->width(), int(ShortcutToolbarStyle::kTopFadeHeight));
    fade_->raise();
    panel_->update();
}

void ShortcutEditorPage::reveal(const std::string& rowID) {
    if (revealTimer_) revealTimer_->cancel();
    revealTimer_.reset();
    const int top = list_->offsetOf(rowID);
    // A row that is not listed cannot be scrolled to. The request is cleared all the same, or each
    // later refresh would try it again.
    if (top < 0) {
        finishReveal();
        return;
    }
    // An ease-in-out scroll of 0.3 s to the row's centre, also under reduce motion.
    auto* scroll = list_->verticalScrollBar();
    const int from = scroll->value();
    const auto& listed = list_->rows();
    const auto row = std::find_if(listed.begin(), listed.end(), [&](const ShortcutListView::Row& r) { return r.id == rowID; });
    // Centres the row: with a top of 900, a height of 40 and a viewport of 400, the target is 900
    // + 20 - 200 = 720. A row near either end would give a value outside the bar's range, so it is
    // clamped and the row sits off centre.
    const int to = std::clamp(top + row->height / 2 - list_->viewport()->height() / 2, scroll->minimum(), scroll->maximum());
    // The count is held by shared pointer, so copies of the timer's callback advance the same one.
    auto step = std::make_shared<int>(0);
    QPointer<ShortcutEditorPage> self(this);
    revealTimer_ = Platform::current().mainLoop.scheduleTimer(
        ShortcutToolbarStyle::kRevealSeconds / kRevealSteps, true, RunLoopMode::common, [self, step, from, to] {
            if (!self) return;
            ++*step;
            const double t = double(*step) / kRevealSteps;
            // Two parabolas that meet halfway: t = 0.25 gives 0.125, 0.5 gives 0.5, 0.75 gives
            // 0.875 and 1 gives exactly 1, so the last step lands on the target.
            const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
            self->list_->verticalScrollBar()->setValue(int(std::lround(from + (to - from) * eased)));
            if (*step >= kRevealSteps) self->finishReveal();
        });
}

// Reached both from the last step and from a row that is not listed, so there may be no timer to
// cancel. Clearing the target is what stops refresh() from scrolling there again.
void ShortcutEditorPage::finishReveal() {
    if (revealTimer_) revealTimer_->cancel();
    std::optional<std::string> none;
    model_->revealTarget.set(std::move(none));
}

void ShortcutEditorPage::popUp(QWidget* anchor, std::shared_ptr<Menu> menu, bool trailing) {
    // The anchor is worked out when the menu asks for it, from where the control then stands. It
    // is empty if the control has been deleted or its window is not visible.
    QPointer<QWidget> control = anchor;
    ShortcutMenuAnchor menuAnchor{[control]() -> std::optional<Rect> {
        if (!control || !control->window() || !control->window()->isVisible()) return std::nullopt;
        const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
        // The rectangle's origin is the control's bottom left corner, hence the height added to
        // the top before the conversion to session coordinates.
        const Point bottomLeft = FloatingPanel::sessionPoint(topLeft.x(), topLeft.y() + control->height());
        return Rect(bottomLeft, Size{double(control->width()), double(control->height())});
    }};
    menuAnchor.popUp(std::move(menu), trailing);
}

void ShortcutEditorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system's own show and hide notices (a window coming back from the Dock, say)
    // neither start nor end a visit.
    if (!event->spontaneous()) model_->pageShown();
    // Given to the model before refresh(), so that the list is built with the current height
    // already known there.
    model_->viewportHeight = list_->viewport()->height();
    refresh();
}

void ShortcutEditorPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stops the scroll without clearing the reveal target, so the refresh() in the next
    // showEvent() starts it afresh.
    if (revealTimer_) revealTimer_->cancel();
    if (!event->spontaneous()) model_->pageDisappeared();
}

// Each resize gives the search box a new width, tells the model the new list height and puts the
// fade back under the header, as the page's layout places none of these by itself.
void ShortcutEditorPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutToolbar();
    model_->viewportHeight = list_->viewport()->height();
    fade_->setGeometry(0, header_->geometry().bottom() + 1, list_->viewport()->width(), int(ShortcutToolbarStyle::kTopFadeHeight));
}

void ShortcutEditorPage::layoutToolbar() {
    // The search box takes what the other items leave, between its least and its greatest width.
    int others = segments_->sizeHint().width() + filter_->width() + undo_->width() + 4 + redo_->width() + more_->width();
    // The sum mirrors the toolbar built in the constructor, and its 4 is the spacing between Undo
    // and Redo there. A control added to that row has to be added here too, or the search box
    // takes room the row does not have.
    others += 5 * kSpacing;
    const double room = width() - 2 * kPadding - others;
    search_->setFixedWidth(int(ShortcutToolbarStyle::searchWidth(room)));
}

}  // namespace kestrune
