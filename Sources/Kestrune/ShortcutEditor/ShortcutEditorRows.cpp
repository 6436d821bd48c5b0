/*
 * Builds the widgets for the shortcut list's items and keeps them in line with the page model.
 * `prepare` stores the commands and the menu index first; `make` then turns one item into a row,
 * or returns null when the remap, command, group or role it names can't be found, while `height`
 * measures an item without building it. Rows with changing content read the model in `refresh`,
 * which their constructors also call last. Clicks and recorded keys go back through callbacks,
 * which hold the model weakly where they use it, so a late one does nothing once the model is
 * gone.
 */
#include "Kestrune/ShortcutEditor/ShortcutEditorRows.hpp"
#include "Kestrune/Interface/ElidingLabel.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"

#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutListBuilder.hpp"
#include "Kestrune/Keyboard/ShortcutTitleStyle.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/ShortcutEditor/AssignmentLine.hpp"
#include "Kestrune/ShortcutEditor/HoldAssignmentRow.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutDescriptionField.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"
#include "Kestrune/ShortcutEditor/ShortcutKeyField.hpp"
#include "Kestrune/ShortcutEditor/ShortcutRowActions.hpp"
#include "Kestrune/ShortcutEditor/ShortcutToolbarButtons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {
namespace {

using Palette = ShortcutEditorPalette;

constexpr int kLineHeight = 36;  // a 32 pt line and its padding
constexpr const char* kDescriptionPlaceholder = "Description (optional)";

// A text column's label: one line, cut at the tail, the full text as its tool tip; it takes the
// width its column gives it.
ElidingLabel* columnLabel(QWidget* parent) {
    auto* label = new ElidingLabel(Qt::ElideRight, parent);
    label->setFont(Palette::systemFont(AssignmentRowStyle::kFontSize));
    // With the Ignored policy the label's own text width plays no part in the layout, so a long
    // title is cut instead of pushing the tag or badge beside it out of the column.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The description cell's field: one line on the text-field fill, 22 high.
ShortcutDescriptionField::Field* descriptionField(QWidget* parent) {
    auto* field = new ShortcutDescriptionField::Field(parent);
    field->setFont(Palette::systemFont(AssignmentRowStyle::kFontSize));
    field->setFixedHeight(22);
    field->setFrame(false);
    // The fills are one mid-grey at different strengths, so they tint light and dark backgrounds
    // alike: 0.11 at rest, 0.26 with focus and 0.05 when disabled.
    field->setStyleSheet("QLineEdit { border: none; border-radius: 5px; padding: 0 6px; background: rgba(127, 127, 127, 0.11); }"
                         "QLineEdit:focus { background: rgba(127, 127, 127, 0.26); }"
                         "QLineEdit:disabled { background: rgba(127, 127, 127, 0.05); }");
    return field;
}

// The small tag naming the modules a command works in.
QLabel* moduleTag(const std::string& text, QWidget* parent) {
    auto* tag = new QLabel(QString::fromStdString(text), parent);
    tag->setFont(Palette::systemFont(11));
    Palette::makeSecondary(tag);
    tag->setContentsMargins(6, 1, 6, 1);
    tag->setStyleSheet("QLabel { border-radius: 4px; background: rgba(127, 127, 127, 0.12); }");
    tag->setAccessibleName(QString::fromStdString("Works in: " + text));
    return tag;
}

// The badge of a key another assignment also uses; clicking it asks about removing this one.
class ClashBadge : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Replaces the button's own painting entirely, so neither a frame nor a hover highlight is
    // drawn. Points are offsets from the centre: in the 20 by 20 badge the centre is (10, 10),
    // which puts the tip at (10, 3) and the base corners at (17.5, 16) and (2.5, 16).
    void paintEvent(QPaintEvent*) override {
        // An orange warning triangle with its exclamation mark.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 149, 0));
        painter.drawPolygon(QPolygonF({c + QPointF(0, -7), c + QPointF(7.5, 6), c + QPointF(-7.5, 6)}));
        // The round cap matters for the dot too: a point drawn with this pen comes out as a small
        // disc 1.6 wide, not a square.
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(0, -2.5), c + QPointF(0, 1.5));
        painter.drawPoint(c + QPointF(0, 4));
    }
};

// `other` names the assignment that shares the key and only feeds the texts. What a click does is
// left to `action`, since command rows and remap rows ask their question in different ways.
QToolButton* clashBadge(const std::string& other, std::function<void()> action, QWidget* parent) {
    auto* badge = new ClashBadge(parent);
    badge->setAutoRaise(true);
    badge->setFixedSize(20, 20);
    badge->setObjectName("clashBadge");
    badge->setToolTip(QString::fromStdString(AssignmentRowStyle::clashToolTip(other)));
    badge->setAccessibleName(AssignmentRowStyle::kClashAccessibilityLabel);
    badge->setAccessibleDescription(QString::fromStdString(AssignmentRowStyle::clashAccessibilityHint(other)));
    // The badge is also the context of the connection, so the copied action goes away with the
    // badge when a row replaces it.
    QObject::connect(badge, &QToolButton::clicked, badge, [action] { action(); });
    return badge;
}

// The horizontal stack of a description column.
QWidget* descriptionStack(QWidget* parent, QHBoxLayout*& layout) {
    // Hands back two things: the widget to put in the column, and through `layout` its stack, to
    // which the caller adds the title or note first and a tag or badge after it.
    auto* stack = new QWidget(parent);
    layout = new QHBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return stack;
}

// A row made of one assignment line, padded 10 pt left and right.
class LineRow : public ShortcutRowWidget {
public:
    // The margins of 2 above and below plus a 32 line make up the 36 of kLineHeight; `height`
    // reports that number without asking the widget, so the two must change together. `rows` is
    // kept by reference and has to outlive the row's refreshes.
    LineRow(std::string id, ShortcutEditorRows& rows, QWidget* parent) : ShortcutRowWidget(std::move(id), parent), rows_(rows) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 2, 10, 2);
        line_ = new AssignmentLine(this);
        layout->addWidget(line_);
    }
    AssignmentLine* line() const { return line_; }

protected:
    KeyboardAssignmentsModel& model() const { return rows_.model(); }
    std::function<void(const std::string&)> hintAction() const { return model().context().hintAction; }
    // A keycap that only shows a key, with its hint.
    ShortcutKeycap* staticKeycap(const std::string& label, const std::optional<std::string>& hint, int column) {
        // Makes a new keycap on each call and puts it in the key cell for column 0 or the
        // Lightroom cell for column 1. Any other column would leave it a child of the row without
        // a cell. It is returned so that callers can set its opacity or accessible name.
        auto* keycap = new ShortcutKeycap(this);
        keycap->setLabel(label);
        if (column == 0) line_->setKey(keycap);
        if (column == 1) line_->setLightroom(keycap);
        keycap->setHint(hint, hintAction());
        return keycap;
    }
    ShortcutEditorRows& rows_;
    AssignmentLine* line_ = nullptr;
};

// --- Command rows ---

class CommandRow : public LineRow {
public:
    // The controls are made once and updated later, while the other cells are filled by `refresh`.
    // It must come last here, because it uses `actions_` and `line_`.
    CommandRow(std::string rowID, std::string commandID, ShortcutEditorRows& rows, QWidget* parent)
        : LineRow(std::move(rowID), rows, parent), commandID_(std::move(commandID)) {
        actions_ = new ShortcutRowActions::View(this);
        line_->setControls(actions_);
        refresh();
    }

    // Looks the command up by id each time, since `prepare` may have replaced the stored commands.
    // If the id is gone, the row keeps what it last showed. Otherwise it compares the fresh state
    // and title with `shown_`, and only on a difference goes through the four columns from left to
    // right.
    void refresh() override {
        const KeyboardCommand* command = rows_.command(commandID_);
        if (!command) return;
        auto& page = model();
        const auto state = page.commandRowState(*command, rows_.menuIndex());
        // The documented title is preferred and the command's own title is the fallback. It is
        // worked out before the comparison below because it can change while the row state stays
        // equal, and the row must then be redrawn.
        auto documentedEntry = page.documented.get().find(command->id);
        const std::string documentedTitle =
            documentedEntry != page.documented.get().end() ? documentedEntry->second.title : command->title;
        // Nothing it shows changed: the row stays as it is.
        if (shown_ && shown_->first == state && shown_->second == documentedTitle) return;
        shown_ = std::pair{state, documentedTitle};
        // A copy for the callbacks: `command` points into the factory's map, which the next
        // `prepare` clears, while the callbacks may run long after that.
        const KeyboardCommand current = *command;
        std::weak_ptr<KeyboardAssignmentsModel> weak = page.weak_from_this();
        // Key column.
        if (!state.assignable && !state.key) {
            // A command that takes no key and has none shows a blank keycap with the hint.
            // Forgetting `field_` makes a later refresh, once there is a key or the command can
            // take one, build a new field and put it in the cell, rather than update one that no
            // longer stands there.
            field_ = nullptr;
            staticKeycap("", state.hint, 0);
        } else {
            // The field is made once and then updated in place, so a change of state doesn't
            // replace it.
            if (!field_) {
                field_ = new ShortcutKeyField(this);
                line_->setKey(field_);
            }
            ShortcutRecorder recorder;
            recorder.title = state.key ? englishLabel(*state.key) : std::string();
            recorder.placeholder = state.placeholder;
            recorder.recordingTitle = "\u2328";
            recorder.assignmentID = command->id;
            recorder.compactKey = true;
            recorder.onConflict = page.context().conflictDelivery();
            // Captures only the id, not the command, because the model needs no more than that to
            // record a key.
            recorder.onRecord = [weak, id = command->id](const RecordedShortcut& key) {
                if (auto model = weak.lock()) model->recordCommandKey(id, key);
            };
            // Stays empty while the command has no key, so the field gets nothing to clear. With a
            // key, clearing goes through the model's deletion request, the same one the remove
            // action below uses.
            std::function<void()> clear;
            if (state.key) {
                clear = [weak, current, key = *state.key] {
                    if (auto model = weak.lock()) model->requestDeletion(current, key);
                };
            }
            field_->update(recorder, page.context(), clear);
            field_->setToolTip(QString::fromStdString(state.keyHelp));
            field_->setEnabled(state.keyFieldEnabled);
            ShortcutFieldHint::apply(field_, state.hint, hintAction());
        }
        // Lightroom column.
        const std::string standard = state.standardKey ? englishLabel(*state.standardKey) : std::string();
        // The Lightroom column only shows the default key; without one, the keycap is blank and
        // its hint says so. Its opacity follows `enabled`, while the title's follows `nameDimmed`,
        // so the two can differ.
        auto* keycap = staticKeycap(standard,
                                    state.standardKey ? "This is Lightroom\u2019s default shortcut. Set a new shortcut on the left."
                                                      : "This command has no default Lightroom shortcut.",
                                    1);
        Palette::setOpacity(keycap, state.enabled ? 1 : HoldRowTexts::kOffOpacity);
        // Description column.
        QHBoxLayout* stack = nullptr;
        // The description column is built anew on each redraw, so the module tag and the clash
        // badge simply appear or stay out, with no older ones to take away. It goes into the line
        // once it is complete.
        auto* description = descriptionStack(this, stack);
        const std::string title = shortcutEnglish(documentedTitle);
        const auto parts = ShortcutTitleStyle::split(title);
        auto* name = columnLabel(description);
        name->setFullText(parts.mainTitle);
        // The tool tip set here replaces a plain copy of the title: it has the command's title on
        // the first line, its category on the second and, if the state gives one, the reason on a
        // third.
        std::string help = page.commandTitle(*command) + "\n" + page.commandCategory(*command);
        if (state.reason) help += "\n" + *state.reason;
        name->setToolTip(QString::fromStdString(help));
        name->setObjectName("title");
        stack->addWidget(name, 1);
        if (parts.moduleLabel) stack->addWidget(moduleTag(*parts.moduleLabel, description));
        Palette::setOpacity(description, state.nameDimmed ? HoldRowTexts::kOffOpacity : 1);
        if (state.clashWith) {
            // A clash is taken to mean that the command has a key: `*state.key` is read here
            // without a test, so a state with `clashWith` must also carry `key`. The key's label
            // and the other name are copied, so the dialog speaks of the clash that was shown when
            // the badge was made.
            stack->addWidget(clashBadge(*state.clashWith,
                                        [weak, id = command->id, key = englishLabel(*state.key), other = *state.clashWith] {
                                            if (auto model = weak.lock()) {
                                                model->dialog = model->clashDialog(ShortcutDeletion::command(id), {key}, other);
                                            }
                                        },
                                        description));
        }
        line_->setDescription(description);
        // Controls column.
        ShortcutRowActions actions;
        actions.name = page.commandTitle(*command);
        actions.enabled = state.enabled;
        // Without a key there is nothing to switch off or remove, so both actions stay empty and
        // only the name and the enabled state are passed on.
        if (state.key) {
            actions.toggle = [weak, current] {
                if (auto model = weak.lock()) model->toggleCommand(current);
            };
            actions.remove = [weak, current, key = *state.key] {
                if (auto model = weak.lock()) model->requestDeletion(current, key);
            };
        }
        actions_->update(actions);
    }

private:
    std::string commandID_;
    // The state and title last drawn. It is empty until the first refresh, so the call in the
    // constructor gets past the comparison and fills the row.
    std::optional<std::pair<CommandRowState, std::string>> shown_;
    ShortcutKeyField* field_ = nullptr;
    ShortcutRowActions::View* actions_ = nullptr;
};

// --- Remap rows ---

class RemapRow : public LineRow {
public:
    // Unlike CommandRow, this row makes all its cells once and each refresh updates them in place;
    // only the clash badge comes and goes. The note takes the stretch of the stack, so a badge
    // added later sits at its right end.
    RemapRow(std::string rowID, Uuid remapID, ShortcutEditorRows& rows, QWidget* parent)
        : LineRow(std::move(rowID), rows, parent), remapID_(remapID) {
        source_ = new ShortcutKeyField(this);
        target_ = new ShortcutKeyField(this);
        line_->setKey(source_);
        line_->setLightroom(target_);
        QHBoxLayout* stack = nullptr;
        description_ = descriptionStack(this, stack);
        note_ = descriptionField(description_);
        stack->addWidget(note_, 1);
        line_->setDescription(description_);
        actions_ = new ShortcutRowActions::View(this);
        line_->setControls(actions_);
        refresh();
    }

    // Runs in full on each call, with no comparison against an earlier state. A remap that is no
    // longer in the model leaves the row untouched, so it shows its last content until the list
    // drops it.
    void refresh() override {
        auto& page = model();
        const auto found = std::find_if(page.remaps().begin(), page.remaps().end(),
                                        [&](const KeyboardRemap& each) { return each.id == remapID_; });
        if (found == page.remaps().end()) return;
        // Copied out of the model's list, because the callbacks below keep the remap after this
        // call, when the list may have changed.
        const KeyboardRemap remap = *found;
        const auto state = page.remapRowState(remap);
        std::weak_ptr<KeyboardAssignmentsModel> weak = page.weak_from_this();
        // Shared by both key fields and the remove action: a remap is a pair, so clearing either
        // key asks to delete the whole remap instead of leaving half of one.
        auto remove = [weak, remap] {
            if (auto model = weak.lock()) model->requestDeletion(remap);
        };
        for (auto [field, role] : {std::pair{source_, KeyRole::source}, std::pair{target_, KeyRole::target}}) {
            field->update(page.remapRecorder(remap, role), page.context(), remove);
            field->setToolTip(QString::fromStdString(role == KeyRole::source ? state.sourceLabel : state.targetLabel));
            field->setEnabled(state.enabled);
            Palette::setOpacity(field, state.opacity);
            ShortcutFieldHint::apply(field, state.hint, hintAction());
        }
        ShortcutDescriptionField view;
        view.text = state.note;
        view.placeholder = kDescriptionPlaceholder;
        view.title = shortcutEnglish("Description");
        view.enabled = state.enabled;
        // Saves by id and not with the copied remap, so only the text and the id reach the model
        // and no older copy of the keys goes with them.
        view.save = [weak, id = remap.id](const std::string& text) {
            if (auto model = weak.lock()) model->saveNote(text, id);
        };
        note_->update(view);
        // Skipped during editing, since a refresh in the middle of typing would otherwise throw
        // the caret back to the start.
        if (!note_->isEditing()) note_->setCursorPosition(0);  // a long note shows its beginning
        note_->setToolTip(QString::fromStdString(state.note));
        Palette::setOpacity(note_, state.opacity);
        ShortcutFieldHint::apply(note_, state.hint, hintAction());
        // Deleting the old badge also takes it out of the stack's layout, and deleting null does
        // nothing on the first pass. Without this, each refresh of a clashing remap would add one
        // more badge.
        delete badge_;
        badge_ = nullptr;
        if (state.clashWith) {
            badge_ = clashBadge(*state.clashWith,
                                [weak, remap] {
                                    if (auto model = weak.lock()) model->showRemapClash(remap);
                                },
                                description_);
            description_->layout()->addWidget(badge_);
            // A child made under a parent that is already on screen starts hidden, so a badge that
            // appears in a later refresh has to be shown explicitly.
            badge_->show();
        }
        ShortcutRowActions actions;
        actions.name = state.sourceLabel;
        actions.enabled = state.enabled;
        actions.toggle = [weak, remap] {
            if (auto model = weak.lock()) model->toggleRemap(remap);
        };
        actions.remove = remove;
        actions_->update(actions);
    }

private:
    Uuid remapID_;
    ShortcutKeyField* source_ = nullptr;
    ShortcutKeyField* target_ = nullptr;
    QWidget* description_ = nullptr;
    ShortcutDescriptionField::Field* note_ = nullptr;
    QToolButton* badge_ = nullptr;
    ShortcutRowActions::View* actions_ = nullptr;
};

// --- Hold, brush and fixed rows ---

class HoldRow : public LineRow {
public:
    // Serves two kinds of assignment through one set of cells: a correction with a service that
    // announces its changes, and a brush key without one. Which kind it is gets settled here and
    // stays so for the row's life.
    HoldRow(std::string rowID, const std::string& holdID, ShortcutEditorRows& rows, QWidget* parent)
        : LineRow(std::move(rowID), rows, parent) {
        auto& page = model();
        // The three hold corrections by name; "size" is the brush size; any other id is the
        // brush feather key.
        CorrectionService* service = holdID == "exposure"   ? &CorrectionService::shared()
                                     : holdID == "wb"       ? &CorrectionService::whiteBalance()
                                     : holdID == "cropHold" ? &CorrectionService::crop()
                                                            : nullptr;
        if (!service) {
            brush_ = std::make_unique<BrushAssignmentRow>(holdID != "size", page.context());
        } else {
            hold_ = HoldAssignmentRow::make(*service, holdID, page.context());
            // The announcement only schedules the refresh for the next turn, so the row doesn't
            // read the service or rebuild its callbacks while the service is still announcing.
            // Several announcements can come before the row redraws.
            serviceObserver_ = service->objectWillChange().subscribe([this] { refresher_.schedule(); });
        }
        field_ = new ShortcutKeyField(this);
        line_->setKey(field_);
        auto* empty = staticKeycap("", shortcutEnglish(HoldRowTexts::kNoLightroomKey), 1);
        // Takes the accessible name off the blank keycap, which has no key to read out.
        empty->setAccessibleName(QString());
        title_ = columnLabel(this);
        title_->setObjectName("title");
        line_->setDescription(title_);
        actions_ = new ShortcutRowActions::View(this);
        line_->setControls(actions_);
        // Title and explanation are looked up by this id. A hold keeps the id from the list, while
        // a brush row uses the id that its own object gives.
        id_ = hold_ ? holdID : std::string(brush_->id());
        refresh();
    }

    void refresh() override {
        const bool on = hold_ ? hold_->enabled() : brush_->enabled();
        const double opacity = on ? 1 : HoldRowTexts::kOffOpacity;
        // The brush callbacks belong to the row itself, so they hold it through a QPointer, which
        // turns null when the row is destroyed; a key recorded after that is dropped.
        QPointer<HoldRow> self(this);
        std::function<void()> clear;
        std::function<void()> toggle;
        ShortcutRecorder recorder;
        if (hold_) {
            recorder = hold_->recorder();
            // These share ownership of the hold object, so they work even after the row is gone.
            // They don't refresh: the row hears of the change through the service it subscribed
            // to.
            clear = [hold = hold_] { hold->clear(); };
            toggle = [hold = hold_] { hold->toggle(); };
        } else {
            // A brush row is built anew after each of its writes: here, refreshed.
            recorder = brush_->recorder();
            // Takes the place of the recorder's own handler, because a brush row has no service to
            // listen to and would go on showing the old key after a write.
            recorder.onRecord = [self](const RecordedShortcut& key) {
                if (!self) return;
                self->brush_->save(key);
                self->refresh();
            };
            clear = [self] {
                if (!self) return;
                self->brush_->clear();
                self->refresh();
            };
            toggle = [self] {
                if (!self) return;
                self->brush_->toggle();
                self->refresh();
            };
        }
        // The field is disabled while the assignment is off, but the actions below still get
        // `toggle`, which is the way to switch it back on.
        field_->update(recorder, model().context(), clear, hold_ ? hold_->clearTitle() : brush_->clearTitle());
        field_->setEnabled(on);
        Palette::setOpacity(field_, opacity);
        ShortcutFieldHint::apply(field_, hold_ ? hold_->keyHint() : brush_->keyHint(), hintAction());
        const std::string title = HoldRowTexts::title(id_);
        title_->setFullText(title);
        Palette::setOpacity(title_, opacity);
        ShortcutFieldHint::apply(title_, HoldRowTexts::explanation(id_), hintAction());
        ShortcutRowActions actions;
        actions.name = title;
        actions.enabled = on;
        actions.toggle = toggle;
        actions_->update(actions);
    }

private:
    std::string id_;
    // The constructor fills one of these two, and `refresh` tests `hold_` to tell which; `brush_`
    // may be used only when `hold_` is null.
    std::shared_ptr<HoldAssignmentRow> hold_;
    std::unique_ptr<BrushAssignmentRow> brush_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    // Declared after `refresher_`, so it is destroyed before it; the subscribed callback uses the
    // refresher and must not outlast it.
    ObserverHandle serviceObserver_;
    ShortcutKeyField* field_ = nullptr;
    ElidingLabel* title_ = nullptr;
    ShortcutRowActions::View* actions_ = nullptr;
};

// Picks the sign by the role's word. Anything other than command, control or shift gets the Option
// sign, so a new role would show as Option until it has a line of its own.
std::string modifierGlyph(ModifierRole role) {
    const std::string_view word = modifierWord(role);
    if (word == "command") return "\u2318";
    if (word == "control") return "\u2303";
    if (word == "shift") return "\u21E7";
    return "\u2325";
}

// A modifier key that can be switched on or off but not changed, so its key is a plain keycap and
// no remove action is offered. The row keeps its own copy of the shortcut, and on/off is the only
// thing it reads from the model.
class FixedRow : public LineRow {
public:
    FixedRow(std::string rowID, FixedShortcut fixed, ShortcutEditorRows& rows, QWidget* parent)
        : LineRow(std::move(rowID), rows, parent), fixed_(std::move(fixed)) {
        actions_ = new ShortcutRowActions::View(this);
        line_->setControls(actions_);
        refresh();
    }
    void refresh() override {
        auto& page = model();
        const bool on = page.fixedEnabled(fixed_.role);
        // An empty `shownOn_` equals neither true nor false, so the first refresh passes. Later
        // ones stop here unless the switch has changed, which spares the row new keycaps and a new
        // title each time.
        if (shownOn_ == on) return;
        shownOn_ = on;
        const double opacity = on ? 1 : HoldRowTexts::kOffOpacity;
        const std::string explanation = shortcutEnglish(fixed_.explanation);
        Palette::setOpacity(staticKeycap(modifierGlyph(fixed_.role), explanation, 0), opacity);
        auto* empty = staticKeycap("", std::string("This is a Kestrune shortcut."), 1);
        empty->setAccessibleName(QString());
        auto* title = columnLabel(this);
        title->setObjectName("title");
        title->setFullText(shortcutEnglish(fixed_.title));
        Palette::setOpacity(title, opacity);
        line_->setDescription(title);
        ShortcutFieldHint::apply(title, explanation, hintAction());
        std::weak_ptr<KeyboardAssignmentsModel> weak = page.weak_from_this();
        ShortcutRowActions actions;
        actions.name = shortcutEnglish(fixed_.title);
        actions.enabled = on;
        actions.toggle = [weak, role = fixed_.role] {
            if (auto model = weak.lock()) model->toggleFixed(role);
        };
        actions_->update(actions);
    }

private:
    FixedShortcut fixed_;
    std::optional<bool> shownOn_;
    ShortcutRowActions::View* actions_ = nullptr;
};

// --- The new-remap row ---

class DraftRow : public LineRow {
public:
    // The Add button is connected here and not in `refresh`, which runs many times: each further
    // connection would make one click save the remap again.
    DraftRow(ShortcutEditorRows& rows, QWidget* parent) : LineRow("draft", rows, parent) {
        source_ = new ShortcutKeyField(this);
        target_ = new ShortcutKeyField(this);
        line_->setKey(source_);
        line_->setLightroom(target_);
        note_ = descriptionField(this);
        line_->setDescription(note_);
        add_ = new ShortcutAddButton(QString::fromStdString(shortcutEnglish("Add")), this);
        add_->setObjectName("addRemap");
        line_->setControls(add_);
        std::weak_ptr<KeyboardAssignmentsModel> weak = model().weak_from_this();
        connect(add_, &QPushButton::clicked, this, [weak] {
            if (auto model = weak.lock()) model->saveRemap();
        });
        refresh();
    }

    // Shows the draft the model holds; the row keeps no copy of the keys or the note. Recording or
    // clearing a key goes to the model, and the row shows the result at its next refresh.
    void refresh() override {
        auto& page = model();
        std::weak_ptr<KeyboardAssignmentsModel> weak = page.weak_from_this();
        auto recorder = [](const std::optional<RecordedShortcut>& key) {
            ShortcutRecorder made;
            made.title = key ? englishLabel(*key) : std::string();
            made.placeholder = "Set key";
            made.recordingTitle = "\u2328";
            made.compactKey = true;
            return made;
        };
        auto source = recorder(page.source.get());
        source.onRecord = [weak](const RecordedShortcut& key) {
            if (auto model = weak.lock()) model->setDraftSource(key);
        };
        // Given only when the draft has a source key, so an empty field has nothing to clear. The
        // target below follows the same pattern.
        std::function<void()> clearSource;
        if (page.source.get()) {
            clearSource = [weak] {
                if (auto model = weak.lock()) model->clearDraftSource();
            };
        }
        source_->update(source, page.context(), clearSource, std::nullopt, true);
        labelField(source_, "Kestrune shortcut");
        auto target = recorder(page.target.get());
        target.onRecord = [weak](const RecordedShortcut& key) {
            if (auto model = weak.lock()) model->setDraftTarget(key);
        };
        std::function<void()> clearTarget;
        if (page.target.get()) {
            clearTarget = [weak] {
                if (auto model = weak.lock()) model->clearDraftTarget();
            };
        }
        target_->update(target, page.context(), clearTarget, std::nullopt, true);
        labelField(target_, "Lightroom shortcut");
        // The note hint doubles as the switch: while the model gives one, the note field is
        // disabled and shows the hint as the reason; without one, the field takes text.
        const auto noteHint = page.draftNoteHint();
        ShortcutDescriptionField view;
        view.text = page.draftNote.get();
        view.placeholder = kDescriptionPlaceholder;
        view.title = shortcutEnglish("Description");
        view.live = true;
        view.enabled = !noteHint;
        // Goes straight into the model's draft, where RemapRow saves to a remap that already
        // exists. Nothing is stored as a remap until the Add button calls `saveRemap`.
        view.save = [weak](const std::string& text) {
            if (auto model = weak.lock()) model->draftNote = text;
        };
        note_->update(view);
        ShortcutFieldHint::apply(note_, noteHint, hintAction());
        const auto pairHint = page.draftPairHint();
        // The button is ready only when the model has no objection to the pair. The objection
        // becomes the tool tip, and the empty text used otherwise clears an older one.
        add_->setReady(!pairHint);
        add_->setToolTip(QString::fromStdString(pairHint.value_or("")));
    }

private:
    // The field's tool tip and accessibility label, which say which of the two keys it takes.
    static void labelField(ShortcutKeyField* field, const char* label) {
        field->setToolTip(QString::fromUtf8(label));
        field->setAccessibleName(QString::fromUtf8(label));
    }

    ShortcutKeyField* source_ = nullptr;
    ShortcutKeyField* target_ = nullptr;
    ShortcutDescriptionField::Field* note_ = nullptr;
    ShortcutAddButton* add_ = nullptr;
};

// --- Labels, headers, show-more, messages ---

class LabelRow : public ShortcutRowWidget {
public:
    // A separated label has 18 above its text instead of 9. Those 9 are the difference between the
    // heights 40 and 31 in `height`, so a change to these margins needs one there too.
    LabelRow(std::string id, const std::string& title, bool separated, QWidget* parent) : ShortcutRowWidget(std::move(id), parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, separated ? 18 : 9, 10, 4);
        auto* label = new QLabel(QString::fromStdString(shortcutEnglish(title)), this);
        label->setFont(Palette::systemFont(11, QFont::Medium));
        Palette::makeSecondary(label);
        label->setAccessibleDescription("heading");
        layout->addWidget(label);
    }
};

// A clickable group title. A click hands the group and its first row's id to the model, which
// decides what opens; the row changes its look only when `refresh` reads the lit state back. The
// button draws the title and the fill, and the row itself draws the chevron.
class HeaderRow : public ShortcutRowWidget {
public:
    HeaderRow(std::string id, CommandGroup group, std::optional<std::string> firstRow, ShortcutEditorRows& rows, QWidget* parent)
        : ShortcutRowWidget(std::move(id), parent), rows_(rows), group_(group) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 10, 0);
        button_ = new QPushButton(QString::fromStdString(shortcutEnglish(title(group))), this);
        button_->setObjectName("groupHeader");
        button_->setFlat(true);
        button_->setFixedHeight(30);
        button_->setFont(Palette::systemFont(12, QFont::Medium));
        button_->setStyleSheet("QPushButton { text-align: left; padding-left: 6px; border: none; border-radius: 5px; }");
        layout->addWidget(button_);
        std::weak_ptr<KeyboardAssignmentsModel> weak = rows.model().weak_from_this();
        connect(button_, &QPushButton::clicked, this, [weak, group, firstRow] {
            if (auto model = weak.lock()) model->toggleGroup(group, firstRow);
        });
        refresh();
    }
    void refresh() override {
        auto& page = rows_.model();
        const bool lit = page.headerLit(group_);
        button_->setAccessibleDescription(QString::fromStdString(shortcutEnglish(page.headerAccessibilityValue(group_))));
        // Replaces the whole sheet from the constructor, so the padding and border rules must be
        // repeated here or the title would lose them.
        button_->setStyleSheet(QString("QPushButton { text-align: left; padding-left: 6px; border: none; border-radius: 5px; "
                                       "background: %1; }")
                                   .arg(lit ? "rgba(127, 127, 127, 0.13)" : "transparent"));
        lit_ = lit;
        // The chevron is painted by the row, not the button, so restyling the button alone isn't
        // enough to turn it.
        update();
    }
    bool lit() const { return lit_; }

protected:
    // A parent paints before its children, so the chevron lies beneath the button and shows
    // through only because the button's fill is transparent or very thin. An opaque fill would
    // hide it.
    void paintEvent(QPaintEvent* event) override {
        ShortcutRowWidget::paintEvent(event);
        // The chevron, turned down while the group is lit, centred in the last 86 pt.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::primary(this, 0.6), 1.6));
        // Counted from the right edge: the margin of 10, an inset of 6 and half of 86. In a row
        // 600 wide the chevron is centred at x = 541.
        const QPointF centre(width() - 10 - 6 - 43, height() / 2.0);
        if (lit_) {
            painter.drawPolyline(QPolygonF({centre + QPointF(-3.5, -1.8), centre + QPointF(0, 1.8), centre + QPointF(3.5, -1.8)}));
        } else {
            painter.drawPolyline(QPolygonF({centre + QPointF(-1.8, -3.5), centre + QPointF(1.8, 0), centre + QPointF(-1.8, 3.5)}));
        }
    }

private:
    ShortcutEditorRows& rows_;
    CommandGroup group_;
    QPushButton* button_ = nullptr;
    bool lit_ = false;
};

// The label with the remaining number is set once, in the constructor, so a different number needs
// a new row. `scope` is passed to the model as it came, an empty one included.
class MoreRow : public ShortcutRowWidget {
public:
    MoreRow(std::string id, std::optional<std::string> scope, int remaining, ShortcutEditorRows& rows, QWidget* parent)
        : ShortcutRowWidget(std::move(id), parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 4, 10, 4);
        auto* button = new QPushButton(QString::fromStdString(ShortcutListBuilder::moreLabel(remaining)), this);
        button->setObjectName("showMore");
        button->setFlat(true);
        button->setStyleSheet("QPushButton { border-radius: 6px; background: rgba(127, 127, 127, 0.1); padding: 4px; }");
        layout->addWidget(button);
        std::weak_ptr<KeyboardAssignmentsModel> weak = rows.model().weak_from_this();
        connect(button, &QPushButton::clicked, this, [weak, scope] {
            if (auto model = weak.lock()) model->showMore(scope);
        });
    }
};

// A single line of secondary text. Its margins of 12 above and below leave 20 for the text in the
// 44 that `height` gives it.
class MessageRow : public ShortcutRowWidget {
public:
    MessageRow(std::string id, const std::string& text, QWidget* parent) : ShortcutRowWidget(std::move(id), parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        auto* label = new QLabel(QString::fromStdString(shortcutEnglish(text)), this);
        Palette::makeSecondary(label);
        layout->addWidget(label);
    }
};

class DividerRow : public ShortcutRowWidget {
public:
    using ShortcutRowWidget::ShortcutRowWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Palette::primary(this, 0.12), 1));
        painter.drawLine(QPointF(10, height() / 2.0), QPointF(width() - 10, height() / 2.0));
    }
};

}  // namespace

// --- Row base ---

ShortcutRowWidget::ShortcutRowWidget(std::string rowID, QWidget* parent) : QWidget(parent), rowID_(std::move(rowID)) {
    // The row's id doubles as its object name, so a row can be found by id among the list's
    // children.
    setObjectName(QString::fromStdString(rowID_));
}

// Stores questions, not answers: the first two functions are asked at each paint, so after a
// change of selection a row needs only a repaint. Rows that never get this call draw no tint and
// ignore the selection.
void ShortcutRowWidget::setSelectable(std::function<bool()> selected, std::function<bool()> newestRecent,
                                      std::function<void()> select) {
    selected_ = std::move(selected);
    newestRecent_ = std::move(newestRecent);
    select_ = std::move(select);
}

void ShortcutRowWidget::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    // `newestRecent_` is empty for rows outside the recent part, which counts as false; calling an
    // empty std::function would throw.
    const double tint = AssignmentRowStyle::rowTint(selected_(), newestRecent_ && newestRecent_());
    if (tint <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::primary(this, tint));
    // The tint stays inside the row, so neighbouring tints don't touch: a row of 600 by 36 gets a
    // rounded box from (4, 1) to (596, 35).
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
}

// Selects first, then lets QWidget handle the press, which ignores it and so passes it on to the
// parent. A press that a button or field in the row accepts doesn't arrive here.
void ShortcutRowWidget::mousePressEvent(QMouseEvent* event) {
    if (select_) select_();
    QWidget::mousePressEvent(event);
}

// --- Factory ---

ShortcutEditorRows::ShortcutEditorRows(std::shared_ptr<KeyboardAssignmentsModel> model) : model_(std::move(model)) {}

// Has to run before rows are made, because `make` and CommandRow look commands up in this map.
// Clearing it ends the life of the pointers `command` gave out earlier, so callers must not keep
// them across this call.
void ShortcutEditorRows::prepare(const std::vector<KeyboardCommand>& commands, NativeKeyboardMenuMatching::Index menuIndex) {
    commands_.clear();
    for (const auto& command : commands) commands_.emplace(command.id, command);  // the first keeps a repeated id
    menuIndex_ = std::move(menuIndex);
}

// Null means the id isn't in the last prepared set; `make` and CommandRow both test for that. The
// pointer is good until the next `prepare`.
const KeyboardCommand* ShortcutEditorRows::command(const std::string& id) const {
    auto found = commands_.find(id);
    return found == commands_.end() ? nullptr : &found->second;
}

// Gives the height from the item alone, so the list can be laid out without widgets for rows out
// of view. The fixed numbers must match the margins of the row classes: a header's 32, for
// instance, holds its button of 30. The spacer takes the model's current scroll room, with any
// fraction cut off.
int ShortcutEditorRows::height(const ShortcutListItem& item) const {
    return std::visit(
        [this](const auto& value) -> int {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ShortcutListItem::Label>) return value.separated ? 40 : 31;
            if constexpr (std::is_same_v<T, ShortcutListItem::Header>) return 32;
            if constexpr (std::is_same_v<T, ShortcutListItem::Empty>) return 44;
            if constexpr (std::is_same_v<T, ShortcutListItem::More>) return 40;
            if constexpr (std::is_same_v<T, ShortcutListItem::RecentDivider>) return 13;
            if constexpr (std::is_same_v<T, ShortcutListItem::Spacer>) return int(model_->scrollRoom->room.get());
            return kLineHeight;
        },
        item.value);
}

// The new row belongs to `parent`. Null is a normal answer for an item whose data has gone since
// the list was built, so the caller must test for it.
ShortcutRowWidget* ShortcutEditorRows::make(const ShortcutListItem& item, QWidget* parent) {
    auto& page = *model_;
    std::weak_ptr<KeyboardAssignmentsModel> weak = page.weak_from_this();
    const std::string id = item.id();
    // Adds selection by row id, not by command: a command shown both among the recent rows and in
    // its group has two ids, so only the clicked row lights up.
    auto selectable = [&](ShortcutRowWidget* row, std::function<bool()> newest = {}) {
        row->setSelectable(
            [weak, id] {
                auto model = weak.lock();
                return model && model->selectedRow.get() == std::optional<std::string>(id);
            },
            std::move(newest),
            [weak, id] {
                if (auto model = weak.lock()) model->selectedRow = id;
            });
        return row;
    };
    // Applies the group's current opacity to the whole row at once, so a row made in the middle of
    // a fade starts at the right strength. The group is stored on the row as well.
    auto faded = [&](ShortcutRowWidget* row, const std::optional<std::string>& group) {
        row->setFadeGroup(group);
        Palette::setOpacity(row, page.fadeOpacity(group));
        return row;
    };
    auto remapExists = [&](const Uuid& remapID) {
        return std::any_of(page.remaps().begin(), page.remaps().end(), [&](const KeyboardRemap& each) { return each.id == remapID; });
    };
    ShortcutRowWidget* made = std::visit(
        [&](const auto& value) -> ShortcutRowWidget* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ShortcutListItem::Label>) {
                return new LabelRow(id, value.title, value.separated, parent);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Recent>) {
                // Compares with the front of the model's recent list at the time of the call, so
                // the mark moves to another row when a newer entry comes in, without new rows. The
                // empty test must come first, since an empty list has no front.
                auto newest = [weak, entry = value.item] {
                    auto model = weak.lock();
                    return model && !model->recent.get().empty() && model->recent.get().front() == entry;
                };
                if (const auto* remapID = value.item.remapID()) {
                    if (!remapExists(*remapID)) return nullptr;
                    return selectable(new RemapRow(id, *remapID, *this, parent), newest);
                }
                // An entry without a remap id is taken to be a command, so the command id is read
                // without a test.
                const std::string& commandID = *value.item.commandID();
                // A recent command needs a binding as well as a known id, while a command in its
                // group, handled below, is shown even without a key.
                if (!command(commandID) || !page.bindings.get().count(commandID)) return nullptr;
                return selectable(new CommandRow(id, commandID, *this, parent), newest);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Remap>) {
                if (!remapExists(value.id)) return nullptr;
                return selectable(new RemapRow(id, value.id, *this, parent));
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Header>) {
                auto group = commandGroupFromTitle(value.group);
                if (!group) return nullptr;
                return new HeaderRow(id, *group, value.firstRow, *this, parent);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Command>) {
                if (!command(value.id)) return nullptr;
                return faded(selectable(new CommandRow(id, value.id, *this, parent)), value.group);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Hold>) {
                return faded(selectable(new HoldRow(id, value.id, *this, parent)), value.group);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Fixed>) {
                // The item carries the role only as text, so it is matched against the text of
                // each fixed shortcut. A role that matches none gives null.
                for (const auto& fixed : KeyboardAssignmentsModel::fixedShortcuts()) {
                    if (toString(fixed.role) == value.role) {
                        return faded(selectable(new FixedRow(id, fixed, *this, parent)), value.group);
                    }
                }
                return nullptr;
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Empty>) {
                return new MessageRow(id, value.text, parent);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::More>) {
                return new MoreRow(id, value.scope, value.remaining, *this, parent);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::Draft>) {
                return new DraftRow(*this, parent);
            } else if constexpr (std::is_same_v<T, ShortcutListItem::RecentDivider>) {
                return new DividerRow(id, parent);
            } else {
                return new ShortcutRowWidget(id, parent);  // the end spacer: room only
            }
        },
        item.value);
    // Stored here for all kinds of row, after the visit, so the row classes needn't do it
    // themselves.
    if (made) made->setItem(item);
    return made;
}

}  // namespace kestrune
