/*
 * Shows the sync options as check boxes, with named presets, over a model that holds the state.
 * The constructor builds the widgets once and records the boxes and disclosures it must update
 * later. From then on a user action changes the model and then calls refresh, which copies the
 * model's state back to the widgets; the widgets decide nothing themselves. Saving writes the
 * model to the standard user defaults and then runs the close callback, while cancelling runs only
 * the callback.
 */
#include "Kestrune/Sync/SyncExclusionsEditor.hpp"

#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Platform/UserDefaults.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace kestrune {
namespace {

QFont editorSystemFont(double points, QFont::Weight weight = QFont::Normal) { return ViewFonts::system(points, weight); }

QString editorText(const std::string& value) { return QString::fromStdString(value); }

// A title shown verbatim on a button: "&" is not a mnemonic marker there.
QString buttonText(const std::string& value) { return editorText(value).replace("&", "&&"); }

// The disclosure curve of the editor's two animations.
QEasingCurve disclosureCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment has to end at (1, 1), the end of the animation. The control points make it start
    // fast and settle slowly: about a third of the way through the time, 87.5% of the change is
    // done.
    curve.addCubicBezierSegment(QPointF(0.23, 1.0), QPointF(0.32, 1.0), QPointF(1.0, 1.0));
    return curve;
}

Qt::CheckState qtState(CheckState state) {
    switch (state) {
    case CheckState::off: return Qt::Unchecked;
    case CheckState::on: return Qt::Checked;
    case CheckState::mixed: return Qt::PartiallyChecked;
    }
    // Reached only for a value outside the enumerators; it shows as unchecked.
    return Qt::Unchecked;
}

// The chevron of a disclosure button: pointing right, turned a quarter down while open.
class DisclosureButton final : public QToolButton {
public:
    // Without a focus policy, a click on the arrow leaves the keyboard focus where it was, for
    // example in the name field.
    explicit DisclosureButton(QWidget* parent) : QToolButton(parent) {
        setAutoRaise(true);
        setFixedSize(22, 20);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

    double angle() const { return angle_; }
    // Turns the chevron to the target angle in degrees. A turn still running is stopped first, so
    // two animations never write angle_ at the same time.
    void turn(double target, bool animated) {
        if (animation_) animation_->stop();
        if (!animated) {
            angle_ = target;
            update();
            return;
        }
        animation_ = new QVariantAnimation(this);
        // Starts from the angle now shown, not from 0 or 90: a chevron reversed at 40 degrees
        // turns back from 40 without a jump.
        animation_->setStartValue(angle_);
        animation_->setEndValue(target);
        animation_->setDuration(SyncExclusionsEditor::kDisclosureMilliseconds);
        animation_->setEasingCurve(disclosureCurve());
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toDouble();
            update();
        });
        // The animation deletes itself when it ends or is stopped, so nothing else has to free it.
        animation_->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre before the rotation, so that the chevron turns about its
        // own middle. At 90 degrees its tip (2, 0) lands on (0, 2), which points down because y
        // grows downwards.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle_);
        QPen pen(palette().color(QPalette::PlaceholderText), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(-2, -4);
        path.lineTo(2, 0);
        path.lineTo(-2, 4);
        painter.drawPath(path);
    }

private:
    double angle_ = 0;
    // A QPointer because the animation deletes itself: it becomes null then, and the next turn
    // does not call stop on a dead object.
    QPointer<QVariantAnimation> animation_;
};

// The symbol of the preset actions menu: an ellipsis in a circle.
class EllipsisButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The button paints itself without the style's help, so it has to pick the disabled colour
        // on its own.
        QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        painter.setPen(QPen(colour, 1.3));
        QRectF circle(QPointF(width() / 2.0 - 8, height() / 2.0 - 8), QSizeF(16, 16));
        painter.drawEllipse(circle);
        // The brush is set only after the circle is drawn, which leaves the circle hollow and
        // fills the three dots, placed 4 units left of the centre, on it and 4 units right.
        painter.setBrush(colour);
        for (int i = -1; i <= 1; ++i) painter.drawEllipse(QPointF(circle.center().x() + 4 * i, circle.center().y()), 1.1, 1.1);
    }
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// Takes over the model and the close callback, then stacks the header, the scrolling options, the
// naming row and the bottom bar. The callback may be empty; it is tested before each call.
SyncExclusionsEditor::SyncExclusionsEditor(SyncExclusionsEditorModel model, std::function<void()> close,
                                           bool reduceMotion, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), close_(std::move(close)), reduceMotion_(reduceMotion) {
    setMinimumSize(static_cast<int>(SyncExclusionsEditorModel::kMinimumWidth),
                   static_cast<int>(SyncExclusionsEditorModel::kMinimumHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QLabel(SyncExclusionsEditorModel::kHeader, this);
    header->setObjectName("header");
    header->setWordWrap(true);
    header->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setContentsMargins(22, 14, 22, 14);
    layout->addWidget(header);
    layout->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("options");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // it scrolls up and down only
    scroll->setVerticalScrollBar(new OverlayScrollBar(scroll));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content is made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(buildContent());
    auto* scrollHolder = new QWidget(this);
    auto* scrollLayout = new QVBoxLayout(scrollHolder);
    scrollLayout->setContentsMargins(14, 12, 14, 12);
    scrollLayout->addWidget(scroll);
    // The stretch of 1 gives the options the spare height, so the header and the bars keep theirs.
    layout->addWidget(scrollHolder, 1);
    layout->addWidget(divider(this));

    namingRow_ = buildNamingRow();
    layout->addWidget(namingRow_);
    layout->addWidget(buildBottomBar());
    // Has to come after all the builders: they leave the check marks, the naming button's title
    // and the row's visibility unset, and refresh uses the widgets they store.
    refresh();
}

SyncExclusionsEditor::~SyncExclusionsEditor() = default;

// Reads the model's layout once, so the boxes stay the same for the editor's life. Without a
// loaded catalog only a message is shown, and boxes_ and disclosures_ stay empty, which leaves
// refresh nothing to do for them.
QWidget* SyncExclusionsEditor::buildContent() {
    auto* content = new QWidget;
    content->setObjectName("optionsContent");
    content->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the background and the rounded corners do not spread
    // to the boxes inside it.
    content->setStyleSheet("#optionsContent { background: rgba(128, 128, 128, 0.12); border-radius: 10px; }");
    if (!model_.catalogLoaded()) {
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(22, 22, 22, 22);
        auto* message = new QLabel(SyncExclusionsEditorModel::kNotLoaded, content);
        message->setObjectName("notLoaded");
        message->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(message, 0, Qt::AlignLeading | Qt::AlignTop);
        layout->addStretch(1);
        return content;
    }
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(22);
    for (const auto& column : model_.layout()) {
        auto* holder = new QWidget(content);
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(10);
        for (const auto& section : column.sections) stack->addWidget(buildSection(section));
        // Takes the spare height below the last section, which keeps the sections together at the
        // top.
        stack->addStretch(1);
        // The fixed width suits the platform's 13-point system font; a wider font keeps its text whole.
        if (column.fixedWidth) {
            // The size hint is read after the sections are in, since it comes from them. A fixed
            // width of 200 with contents that need 230 gives 230.
            holder->setFixedWidth(std::max(static_cast<int>(*column.fixedWidth), holder->sizeHint().width()));
        }
        // A fixed column gets no stretch; the others share the width that is left.
        columns->addWidget(holder, column.fixedWidth ? 0 : 1, Qt::AlignTop);
    }
    return content;
}

// An ungrouped section is drawn as its first block with no heading, so it must have at least one
// block. A grouped one gets a box that stands for all its ids, with the blocks indented below it.
QWidget* SyncExclusionsEditor::buildSection(const SyncExclusionsEditorModel::Section& section) {
    if (!section.grouped) return buildBlock(section.blocks.front());
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(groupBox("section:" + section.name, section.name, section.ids), 0, Qt::AlignLeading);
    for (const auto& block : section.blocks) {
        auto* indented = buildBlock(block);
        // The margin belongs to the widget, and its layout adds its own on top, so the whole block
        // moves right, its child rows included.
        indented->setContentsMargins(static_cast<int>(SyncExclusionsEditorModel::kIndent), 0, 0, 0);
        stack->addWidget(indented);
    }
    return holder;
}

// Builds a head row with the block's box, then the shown leaves, then a container of hidden leaves
// that the chevron opens. The widget has no parent yet; it gets one when the caller adds it to a
// layout.
QWidget* SyncExclusionsEditor::buildBlock(const SyncExclusionsEditorModel::Block& block) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    head->setContentsMargins(0, 0, 0, 0);
    // With children the box stands for the whole selection and can be mixed; without them it is an
    // ordinary box for the block's own id.
    head->addWidget(block.hasChildren ? groupBox("option:" + block.id, block.title, block.selection)
                                      : leafBox(block.id, block.title));
    auto indent = [](QWidget* widget) {
        widget->setContentsMargins(static_cast<int>(SyncExclusionsEditorModel::kIndent), 0, 0, 0);
        return widget;
    };
    // Stays null when the block hides nothing; then there is no chevron and no container to add
    // below.
    QWidget* hidden = nullptr;
    if (!block.hidden.empty()) {
        auto* button = new DisclosureButton(holder);
        button->setObjectName(editorText("disclosure:" + block.id));
        head->addWidget(button, 0, Qt::AlignVCenter);
        hidden = new QWidget(holder);
        hidden->setObjectName(editorText("hidden:" + block.id));
        auto* hiddenStack = new QVBoxLayout(hidden);
        hiddenStack->setContentsMargins(0, 0, 0, 0);
        hiddenStack->setSpacing(2);
        for (const auto& leaf : block.hidden) {
            auto* row = new QWidget(hidden);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(leafBox(leaf.id, leaf.title));
            rowLayout->addStretch(1);
            hiddenStack->addWidget(indent(row));
        }
        // Starts closed, to agree with the chevron's first angle of 0.
        hidden->setVisible(false);
        disclosures_.push_back(Disclosure{button, hidden, block});
        // Captures the index and not a reference: later blocks push more entries into
        // disclosures_, which can move the existing ones in memory.
        connect(button, &QToolButton::clicked, this, [this, index = disclosures_.size() - 1] {
            toggleDisclosure(disclosures_[index]);
        });
    }
    head->addStretch(1);
    stack->addLayout(head);
    for (const auto& leaf : block.shown) {
        auto* row = new QWidget(holder);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(leafBox(leaf.id, leaf.title));
        rowLayout->addStretch(1);
        stack->addWidget(indent(row));
    }
    // Added after the shown leaves, so opening the block unfolds the hidden ones beneath them.
    if (hidden) stack->addWidget(hidden);
    return holder;
}

// A tick means the option is included, the reverse of the excluded ids kept in the defaults. The
// box is recorded in boxes_ so that refresh can set it; its first state comes from there too.
QCheckBox* SyncExclusionsEditor::leafBox(const std::string& id, const std::string& title) {
    auto* box = new QCheckBox(buttonText(title));
    box->setObjectName(editorText("option:" + id));
    box->setFont(editorSystemFont(13));
    boxes_.push_back(Box{box, {id}, false});
    // clicked is emitted for user clicks and not when refresh sets the state from code, so the two
    // do not call each other in a loop. By then the box already holds its new state, which is what
    // isChecked passes on.
    connect(box, &QCheckBox::clicked, this, [this, box, id] {
        model_.setIncluded(id, box->isChecked());
        refresh();
    });
    return box;
}

// Makes a box for several ids at once. Qt moves a tristate box from unchecked to partly checked on
// a click; if the model then says that all are on, refresh corrects it to checked.
QCheckBox* SyncExclusionsEditor::groupBox(const std::string& objectName, const std::string& title,
                                          std::vector<std::string> ids) {
    auto* box = new QCheckBox(buttonText(title));
    box->setObjectName(editorText(objectName));
    box->setFont(editorSystemFont(13));
    box->setTristate(true);
    boxes_.push_back(Box{box, ids, true});
    // The box's own next state is ignored: the model decides, and the redraw shows it.
    connect(box, &QCheckBox::clicked, this, [this, ids] {
        model_.clickGroup(ids);
        refresh();
    });
    return box;
}

// Builds the row for typing a preset name. It is built once and kept; refresh shows it only while
// the model is naming, and fills in the button's title.
QWidget* SyncExclusionsEditor::buildNamingRow() {
    auto* row = new QWidget(this);
    row->setObjectName("namingRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(22, 10, 22, 0);
    layout->setSpacing(10);
    nameField_ = new QLineEdit(row);
    nameField_->setObjectName("nameField");
    nameField_->setPlaceholderText("Preset name");
    nameField_->setMaximumWidth(250);
    // Lets eventFilter see Return before the field does.
    nameField_->installEventFilter(this);
    // textEdited reports typing only, not setText, so the text that refresh puts in the field is
    // not sent back to the model.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& value) {
        model_.setPresetName(value.toStdString());
        refresh();
    });
    nameMessage_ = new QLabel(SyncExclusionsEditorModel::kDuplicateName, row);
    nameMessage_->setObjectName("nameMessage");
    nameMessage_->setForegroundRole(QPalette::PlaceholderText);
    nameButton_ = new QPushButton(row);
    nameButton_->setObjectName("nameButton");
    connect(nameButton_, &QPushButton::clicked, this, [this] {
        model_.submitName();
        refresh();
    });
    auto* cancelNaming = new QPushButton("Cancel Naming", row);
    cancelNaming->setObjectName("cancelNaming");
    connect(cancelNaming, &QPushButton::clicked, this, [this] {
        model_.cancelNaming();
        refresh();
    });
    layout->addWidget(nameField_);
    layout->addWidget(nameMessage_);
    layout->addWidget(nameButton_);
    layout->addWidget(cancelNaming);
    layout->addStretch(1);
    return row;
}

// Builds the check buttons, the preset controls and the Cancel and Save buttons. The handlers here
// that change the model's options or presets end in refresh, as the effect can reach any other
// control.
QWidget* SyncExclusionsEditor::buildBottomBar() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(22, 12, 22, 12);
    layout->setSpacing(10);
    checkAll_ = new QPushButton("Check All", bar);
    checkAll_->setObjectName("checkAll");
    connect(checkAll_, &QPushButton::clicked, this, [this] {
        model_.checkAll();
        refresh();
    });
    checkNone_ = new QPushButton("Check None", bar);
    checkNone_->setObjectName("checkNone");
    connect(checkNone_, &QPushButton::clicked, this, [this] {
        model_.checkNone();
        refresh();
    });

    presetControls_ = new QWidget(bar);
    presetControls_->setObjectName("presetControls");
    auto* presets = new QHBoxLayout(presetControls_);
    presets->setContentsMargins(0, 0, 0, 0);
    presets->setSpacing(6);
    auto* presetLabel = new QLabel("Preset", presetControls_);
    presetPopup_ = new QComboBox(presetControls_);
    presetPopup_->setObjectName("presetPopup");
    presetLabel->setBuddy(presetPopup_);
    // Makes the label, the gap of 6 and the popup 220 wide together: a label of 44 leaves 170 for
    // the popup.
    presetPopup_->setFixedWidth(220 - presetLabel->sizeHint().width() - 6);
    // activated comes only from a user's choice, so refilling the popup does not choose a preset.
    // The index counts in the order of presetItems, the same list that filled the popup, and is
    // checked against its size before use.
    connect(presetPopup_, &QComboBox::activated, this, [this](int index) {
        auto items = model_.presetItems();
        if (index < 0 || index >= static_cast<int>(items.size())) return;
        model_.choosePreset(items[static_cast<std::size_t>(index)].id);
        refresh();
    });
    presetActions_ = new EllipsisButton(presetControls_);
    presetActions_->setObjectName("presetActions");
    presetActions_->setAccessibleName("Preset actions");
    presetActions_->setAutoRaise(true);
    presetActions_->setFixedSize(26, 22);
    // A plain click opens the menu at once, so the button needs no click handler of its own.
    presetActions_->setPopupMode(QToolButton::InstantPopup);
    presetActions_->setStyleSheet("QToolButton::menu-indicator { image: none; }");
    presetMenu_ = new QMenu(presetActions_);
    presetMenu_->setObjectName("presetMenu");
    presetActions_->setMenu(presetMenu_);
    // Turns a model method into a menu handler that calls it and then refreshes. The returned
    // lambda copies the method pointer because it outlives this call.
    auto act = [this](void (SyncExclusionsEditorModel::*action)()) {
        return [this, action] {
            (model_.*action)();
            refresh();
        };
    };
    auto* create = presetMenu_->addAction("Save as New Preset…");
    connect(create, &QAction::triggered, this, act(&SyncExclusionsEditorModel::beginCreatePreset));
    updateAction_ = presetMenu_->addAction("Update Preset");
    connect(updateAction_, &QAction::triggered, this, act(&SyncExclusionsEditorModel::updatePreset));
    renameAction_ = presetMenu_->addAction("Rename Preset…");
    connect(renameAction_, &QAction::triggered, this, act(&SyncExclusionsEditorModel::beginRenamePreset));
    separatorAction_ = presetMenu_->addSeparator();
    deleteAction_ = presetMenu_->addAction("Delete Preset");
    deleteAction_->setProperty("destructive", true);
    connect(deleteAction_, &QAction::triggered, this, act(&SyncExclusionsEditorModel::deletePreset));
    presets->addWidget(presetLabel);
    presets->addWidget(presetPopup_);
    presets->addWidget(presetActions_);

    auto* cancel = new QPushButton("Cancel", bar);
    cancel->setObjectName("cancel");
    // Leaves without calling the model's save.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    save_ = new QPushButton("Save", bar);
    save_->setObjectName("save");
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });

    layout->addWidget(checkAll_);
    layout->addWidget(checkNone_);
    layout->addWidget(presetControls_);
    layout->addStretch(1);
    layout->addWidget(cancel);
    layout->addWidget(save_);
    return bar;
}

// Refills the popup from the model and adjusts the menu. Row 0 is current unless another row has
// the id of the selected preset.
void SyncExclusionsEditor::rebuildPresetControls() {
    {
        // Clearing and refilling change the current index several times; the blocker keeps those
        // steps from being signalled.
        QSignalBlocker blocker(presetPopup_);
        presetPopup_->clear();
        int current = 0;
        auto items = model_.presetItems();
        for (std::size_t i = 0; i < items.size(); ++i) {
            presetPopup_->addItem(editorText(items[i].title));
            // The id is tested first because two empty optionals compare equal: with no preset
            // selected, a row without an id would otherwise count as the selected one.
            if (items[i].id && items[i].id == model_.selectedPresetID()) current = static_cast<int>(i);
        }
        presetPopup_->setCurrentIndex(current);
    }
    // The menu's actions stay (one of them may be the one being triggered); those that need a
    // selected preset show only while there is one.
    const bool selected = model_.selectedPreset().has_value();
    for (auto* action : {updateAction_, renameAction_, separatorAction_, deleteAction_}) action->setVisible(selected);
    updateAction_->setEnabled(model_.updatePresetEnabled());
}

// The one place that brings the widgets into line with the model. It can run at any time after
// construction, and repeating it with an unchanged model changes nothing the user sees. A handler
// that changes the model has to call it, or the window shows old state.
void SyncExclusionsEditor::refresh() {
    for (const auto& entry : boxes_) {
        QSignalBlocker blocker(entry.box);
        // A group's state is worked out from all its ids and can be mixed; a leaf has exactly one
        // id, so its front is the whole list.
        Qt::CheckState wanted = entry.group ? qtState(model_.state(entry.ids))
                                            : (model_.isIncluded(entry.ids.front()) ? Qt::Checked : Qt::Unchecked);
        if (entry.box->checkState() != wanted) entry.box->setCheckState(wanted);
    }
    for (const auto& disclosure : disclosures_) {
        // Set again on each refresh because the label is asked of the model, whose open or closed
        // state may have changed.
        disclosure.button->setAccessibleName(editorText(model_.disclosureLabel(disclosure.block)));
    }
    checkAll_->setEnabled(model_.checkAllEnabled());
    checkNone_->setEnabled(model_.checkNoneEnabled());
    presetControls_->setEnabled(model_.presetControlsEnabled());
    save_->setEnabled(model_.saveEnabled());
    rebuildPresetControls();

    const auto& naming = model_.naming();
    namingRow_->setVisible(naming.has_value());
    if (naming) {
        // setText moves the cursor to the end, so it is skipped when the text already matches.
        // Otherwise typing a letter into the middle of a name would throw the cursor to the end
        // after each key.
        if (nameField_->text().toStdString() != model_.presetName()) nameField_->setText(editorText(model_.presetName()));
        nameMessage_->setVisible(model_.nameMessage().has_value());
        nameButton_->setText(editorText(model_.namingButtonTitle()));
        nameButton_->setEnabled(model_.validName().has_value());
        // The field takes the focus only when the naming state differs from the one last shown.
        // Without this test every refresh, such as one after ticking a box, would pull the focus
        // back to the field.
        if (shownNaming_ != naming) nameField_->setFocus(Qt::OtherFocusReason);
    }
    // Stored after the comparison, and also when naming has ended: start, cancel and start again
    // then counts as a change, and the field gets the focus the second time too.
    shownNaming_ = naming;
}

// Flips the state in the model first and then draws what the model reports. Opening fades the
// leaves in; closing hides them at once, and only the chevron moves. With reduced motion both
// happen without animation.
void SyncExclusionsEditor::toggleDisclosure(Disclosure& disclosure) {
    model_.toggleDisclosure(disclosure.block.id);
    const bool open = model_.isDisclosed(disclosure.block.id);
    // The cast holds because buildBlock stores nothing but a DisclosureButton in this field.
    static_cast<DisclosureButton*>(disclosure.button)->turn(open ? 90 : 0, !reduceMotion_);
    if (!open) {
        // Removing the effect deletes it along with the fade it owns, so closing during a fade
        // leaves no animation running.
        disclosure.hidden->setGraphicsEffect(nullptr);
        disclosure.hidden->setVisible(false);
    } else if (reduceMotion_) {
        disclosure.hidden->setGraphicsEffect(nullptr);
        disclosure.hidden->setVisible(true);
    } else {
        auto* effect = new QGraphicsOpacityEffect(disclosure.hidden);
        // Set to 0 before the leaves become visible, so they do not flash at full strength before
        // the fade starts.
        effect->setOpacity(0);
        disclosure.hidden->setGraphicsEffect(effect);
        disclosure.hidden->setVisible(true);
        // The effect is both the target and the parent, so the fade cannot outlive what it
        // changes. It deletes itself at the end, while the effect stays at full opacity until the
        // block is closed.
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setObjectName("fade");
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(kDisclosureMilliseconds);
        fade->setEasingCurve(disclosureCurve());
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    refresh();
}

void SyncExclusionsEditor::save() {
    // Tested again here because Return comes in through keyPressEvent, where a disabled Save
    // button does not stop it.
    if (!model_.saveEnabled()) return;
    model_.save(UserDefaults::standard());
    // Runs last, after the values are stored; nothing in this method uses the editor once the
    // callback returns.
    if (close_) close_();
}

// Gets the keys that the focused child widget has not used. Escape closes without saving, and both
// Return and the keypad's Enter save; other keys go on to the base class.
void SyncExclusionsEditor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (close_) close_();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

bool SyncExclusionsEditor::eventFilter(QObject* watched, QEvent* event) {
    // Return in the name field names the preset and goes no further: it never saves.
    if (watched == nameField_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Does the same as a click on the naming button, and the refresh after it shows the
            // outcome.
            model_.submitName();
            refresh();
            // True ends the event here: the field does not get it, so it cannot travel up to
            // keyPressEvent, which would save and close the editor.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrune
