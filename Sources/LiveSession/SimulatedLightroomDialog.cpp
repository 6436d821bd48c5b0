/*
 * Shows the dialogs of the simulated Lightroom as Qt dialogs made from its accessibility nodes.
 * Building walks the node tree, makes the widgets and records which widget stands for which
 * element; updating then copies the elements' present state into them. Input runs the other way: a
 * click or a choice goes to the element as an accessibility action, and the widgets then show what
 * the elements hold. SimulatedLightroomDialogs keeps one window per open dialog and searches for
 * dialogs again only when the accessibility revision has moved.
 */
#include "LiveSession/SimulatedLightroomDialog.hpp"

#include "Kestrune/Interface/LocalEventBridge.hpp"
#include "LiveSession/LightroomViewSupport.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"
#include "Simulator/SimulatedMac.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace kestrune {
namespace {

constexpr const char* kDialogRow = "AXRow";
constexpr const char* kDialogTable = "AXTable";
constexpr const char* kDialogDefaultButton = "AXDefaultButton";
// The widest indentation a control takes over from its element's place in the dialog.
constexpr double kMaximumIndent = 60;

using NodePtr = std::shared_ptr<SimulatedAXNode>;

// A missing attribute and one that holds no string both give an empty text, so callers test for
// emptiness alone.
std::string textOf(const SimulatedAXNode& node, const char* attribute) {
    auto stored = node.storedValue(attribute);
    if (!stored) return {};
    if (auto text = stored->string()) return *text;
    return {};
}

// The first of value, title and description that is not empty wins, so a label with a value shows
// that value even if it has a title as well.
QString shownText(const SimulatedAXNode& node) {
    for (const char* attribute : {AXAttribute::value, AXAttribute::title, AXAttribute::description}) {
        auto text = textOf(node, attribute);
        if (!text.empty()) return QString::fromStdString(text);
    }
    return {};
}

bool selectedNode(const SimulatedAXNode& node) {
    return node.storedValue(AXAttribute::selected).value_or(AXValue(false)).boolean().value_or(false);
}

// 0 is off, 1 is on and any other number shows as mixed. A missing or non-numeric value counts as
// 0.
Qt::CheckState checkState(const SimulatedAXNode& node) {
    const double value = node.storedValue(AXAttribute::value).value_or(AXValue(0)).number().value_or(0);
    if (value == 0) return Qt::Unchecked;
    return value == 1 ? Qt::Checked : Qt::PartiallyChecked;
}

// The roles that fill sets side by side when they follow one another. widgetFor returns a widget
// for each of them, which fill relies on.
bool isContainer(const std::string& role) {
    return role == AXRole::group || role == AXRole::scrollArea || role == kDialogTable;
}

// The texts of a table row, one per column: its static texts, each split at its tabs.
QStringList rowTexts(const SimulatedAXNode& row) {
    QStringList columns;
    for (const auto& child : row.children()) {
        if (child->role() == AXRole::staticText) columns += shownText(*child).split('\t');
    }
    return columns;
}

// The elements of a dialog as far as its widgets stand for them: which element, in which place.
// A change of it means elements came or went, and the dialog is built anew.
void hashStructure(std::size_t& hash, const NodePtr& node) {
    // Multiplying after each step makes the order count, so two siblings that change places give
    // another hash.
    auto mix = [&hash](std::size_t value) { hash = (hash ^ value) * 1099511628211ull; };
    mix(std::hash<const void*>()(node.get()));
    mix(std::hash<std::string>()(node->role()));
    const auto children = node->children();
    // The count tells nestings apart that visit the same nodes in the same order: a node with
    // children B and C, and a node whose child B holds C.
    mix(children.size());
    for (const auto& child : children) hashStructure(hash, child);
}

std::size_t structureOf(const NodePtr& node) {
    std::size_t hash = 14695981039346656037ull;
    if (node && node->isValid()) hashStructure(hash, node);
    return hash;
}

// Goes down through groups alone and does not look inside a sheet it has found; sheets are
// collected in tree order.
void findSheets(const NodePtr& node, std::vector<NodePtr>& sheets) {
    for (const auto& child : node->children()) {
        const std::string role = child->role();
        if (role == AXRole::sheet) {
            sheets.push_back(child);
        } else if (role == AXRole::group) {
            findSheets(child, sheets);
        }
    }
}

template <typename Widget>
void setTextIfChanged(Widget* widget, const QString& text) {
    // Setting an equal text would still cost a new layout and repaint at each refresh.
    if (widget->text() != text) widget->setText(text);
}

}  // namespace

// A widget standing for one element.
struct SimulatedLightroomDialog::Binding {
    enum class Kind { label, button, checkBox, row };
    // Tells update which attributes to read and which type to cast the widget to, so it must match
    // the widget actually made.
    Kind kind;
    // Weak, so that a binding does not keep alive an element Lightroom has dropped; follow sees
    // the expired pointer and rebuilds.
    std::weak_ptr<SimulatedAXNode> element;
    // Not owned: it lives below content_ and is good until build deletes that. For a row it is the
    // list the item belongs to.
    QWidget* widget = nullptr;
    QTreeWidgetItem* item = nullptr;  // a row's
};

// A check box that leaves its state to the element: a click presses the element, and the box
// shows what the element holds then.
class SimulatedLightroomDialog::ElementCheckBox : public QCheckBox {
public:
    ElementCheckBox(const QString& title, QWidget* parent, std::function<void()> pressed)
        : QCheckBox(title, parent), pressed_(std::move(pressed)) {}

protected:
    // Qt calls this on a click to move the box to its next state. Only the callback runs, so the
    // check mark changes when update sets it and not before.
    void nextCheckState() override { pressed_(); }

private:
    std::function<void()> pressed_;
};

SimulatedLightroomDialog::SimulatedLightroomDialog(SimulatedMac& mac, std::shared_ptr<SimulatedAXNode> node, QWidget* parent)
    : QDialog(parent), mac_(mac), node_(std::move(node)) {
    // Keys typed here belong to the simulated Lightroom, not to this application's local monitors.
    setProperty(LocalEventBridge::kOtherApplicationProperty, true);
    setModal(false);
    // build adds the content to this layout, so it has to exist first.
    layout_ = new QVBoxLayout(this);
    build();
    // Sized as Lightroom sizes the dialog, unless its widgets need more.
    if (auto frame = node_->frame()) {
        // The larger of frame and size hint, cut to 1000 by 800 but never below the hint. A frame
        // of 1200 by 500 with a hint of 400 by 600 gives 1200 by 600 and ends as 1000 by 600.
        const QSize wanted = sizeHint().expandedTo(QSize(int(frame->width()), int(frame->height())));
        resize(wanted.boundedTo(QSize(1000, 800)).expandedTo(sizeHint()));
    }
}

// Defined here because Binding is a complete type only in this file, and destroying the bindings
// needs it.
SimulatedLightroomDialog::~SimulatedLightroomDialog() = default;

// A sheet counts by its role alone, a window only with the dialog subrole.
bool SimulatedLightroomDialog::isDialog(const SimulatedAXNode& node) {
    const std::string role = node.role();
    if (role == AXRole::sheet) return true;
    return role == AXRole::window && textOf(node, AXAttribute::subrole) == AXSubrole::dialog;
}

// Dialog windows come first, then the sheets found in the other windows. SimulatedLightroomDialogs
// keeps its windows in this order.
std::vector<NodePtr> SimulatedLightroomDialog::openDialogs(SimulatedMac& mac) {
    std::vector<NodePtr> dialogs;
    auto app = mac.lightroom().applicationNode();
    if (!app || !app->isValid()) return dialogs;
    std::vector<NodePtr> sheets;
    for (const auto& child : app->children()) {
        if (child->role() != AXRole::window) continue;
        if (isDialog(*child)) {
            dialogs.push_back(child);
        } else {
            findSheets(child, sheets);
        }
    }
    dialogs.insert(dialogs.end(), sheets.begin(), sheets.end());
    return dialogs;
}

bool SimulatedLightroomDialog::isOpen() const { return node_ && node_->isValid(); }

// Throws the old content away and makes it anew from the node tree. Most widgets are created
// without text or state, so update has to run at the end.
void SimulatedLightroomDialog::build() {
    if (content_) {
        content_->hide();
        delete content_;
    }
    // The bindings point into the content just deleted and must not outlive it.
    bindings_.clear();
    defaultButton_.reset();
    content_ = new QWidget(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(content_);
    // Remembered for follow, which rebuilds when the tree no longer gives this value.
    structure_ = structureOf(node_);
    // A dialog already closed is left with an empty content widget and no bindings.
    if (!isOpen()) return;
    // The default button, read as an Accessibility client reads it.
    if (auto element = mac_.accessibility().elementFor(node_)) {
        AXValue value;
        if (element->copyAttributeValue(kDialogDefaultButton, value) == kAXErrorSuccess && value.isElement()) {
            defaultButton_ = mac_.accessibility().nodeFor(value.element());
        }
    }
    auto* column = new QVBoxLayout(content_);
    fill(*column, node_, true);
    update();
}

// Walks the children in runs of like roles: neighbouring buttons share a row, neighbouring
// containers share a row, and other elements get a line each. For groups and scroll areas
// widgetFor calls back into this method with a column of their own. Only the dialog itself passes
// top as true, so a button row at the end of a group stays at the leading edge.
void SimulatedLightroomDialog::fill(QVBoxLayout& column, const NodePtr& container, bool top) {
    const auto children = container->children();
    // A control set further in than its siblings (a part under its group) is indented as far.
    std::optional<double> left;
    for (const auto& child : children) {
        if (auto frame = child->frame()) left = std::min(left.value_or(frame->minX()), frame->minX());
    }
    auto indented = [&](const NodePtr& element, QWidget* widget) {
        const auto frame = element->frame();
        // Measured from the leftmost sibling: with siblings at 20 and 38 the second is indented by
        // 18, and one at 120 would be 100 in but is held to 60. An element without a frame is not
        // indented.
        const int indent = frame && left ? int(std::clamp(frame->minX() - *left, 0.0, kMaximumIndent)) : 0;
        if (indent == 0) {
            column.addWidget(widget);
            return;
        }
        auto* row = new QHBoxLayout;
        row->addSpacing(indent);
        row->addWidget(widget, 1);
        column.addLayout(row);
    };
    for (std::size_t index = 0; index < children.size();) {
        const std::string role = children[index]->role();
        std::size_t end = index + 1;
        if (role == AXRole::button) {
            // Buttons side by side; the dialog's last row of them stands at its trailing edge.
            while (end < children.size() && children[end]->role() == AXRole::button) ++end;
            auto* row = new QHBoxLayout;
            const bool foot = top && end == children.size();
            if (foot) row->addStretch(1);
            for (std::size_t at = index; at < end; ++at) row->addWidget(widgetFor(children[at]));
            // The stretch behind the buttons keeps them at the leading edge; the one put before
            // them for the last row pushes them to the other side.
            if (!foot) row->addStretch(1);
            column.addLayout(row);
        } else if (isContainer(role)) {
            // Boxes and lists that follow one another stand side by side.
            while (end < children.size() && isContainer(children[end]->role())) ++end;
            if (end - index == 1) {
                // The stretch factor hands spare height to boxes and lists, while labels and
                // buttons keep their own.
                column.addWidget(widgetFor(children[index]), 1);
            } else {
                auto* row = new QHBoxLayout;
                for (std::size_t at = index; at < end; ++at) row->addWidget(widgetFor(children[at]), 1);
                column.addLayout(row, 1);
            }
        } else if (QWidget* widget = widgetFor(children[index])) {
            // An element that gets no widget adds no line either.
            indented(children[index], widget);
        }
        // Skips the whole run just placed; end is at least one past index, so the loop moves on in
        // each case.
        index = end;
    }
}

// Chooses the widget by role and records a binding where update has something to refresh. Group
// boxes and scroll areas get none, so a group's title is read only here, when the content is
// built. Widgets start out below content_, and the layout they are added to moves them under its
// own widget. Null means the element has nothing to show.
QWidget* SimulatedLightroomDialog::widgetFor(const NodePtr& element) {
    const std::string role = element->role();
    // The click handlers capture this weak pointer, so a click on an element that is gone does
    // nothing.
    std::weak_ptr<SimulatedAXNode> weak = element;
    if (role == AXRole::staticText) {
        auto* label = new QLabel(content_);
        label->setWordWrap(true);
        bindings_.push_back(Binding{Binding::Kind::label, weak, label});
        return label;
    }
    if (role == AXRole::button) {
        QAbstractButton* button = nullptr;
        if (textOf(*element, AXAttribute::title).empty()) {
            // An untitled button: Lightroom's disclosure triangle.
            auto* disclosure = new QToolButton(content_);
            disclosure->setArrowType(Qt::DownArrow);
            disclosure->setAutoRaise(true);
            button = disclosure;
        } else {
            auto* push = new QPushButton(content_);
            // With auto-default on, QDialog would make whichever button has the focus the default
            // one. Here update alone marks it, after Lightroom's own default button.
            push->setAutoDefault(false);
            button = push;
        }
        QObject::connect(button, &QAbstractButton::clicked, this, [this, weak] { press(weak); });
        bindings_.push_back(Binding{Binding::Kind::button, weak, button});
        return button;
    }
    if (role == AXRole::checkBox) {
        auto* box = new ElementCheckBox(QString(), content_, [this, weak] { press(weak); });
        bindings_.push_back(Binding{Binding::Kind::checkBox, weak, box});
        return box;
    }
    if (role == kDialogTable) return listFor(element);
    if (role == AXRole::scrollArea) {
        const auto children = element->children();
        // A scroll area that holds just a table becomes the list itself, which already scrolls, so
        // that no list scrolls inside another scrolling panel.
        if (children.size() == 1 && children.front()->role() == kDialogTable) return listFor(children.front());
        auto* area = new QScrollArea(content_);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::StyledPanel);
        auto* inside = new QWidget(area);
        auto* column = new QVBoxLayout(inside);
        fill(*column, element, false);
        // Takes up leftover height so that the elements stay together at the top.
        column->addStretch(1);
        area->setWidget(inside);
        return area;
    }
    if (role == AXRole::group) {
        auto* box = new QGroupBox(shownText(*element), content_);
        auto* column = new QVBoxLayout(box);
        fill(*column, element, false);
        column->addStretch(1);
        return box;
    }
    // Anything else that shows a text shows it as a label.
    if (!shownText(*element).isEmpty()) {
        auto* label = new QLabel(content_);
        bindings_.push_back(Binding{Binding::Kind::label, weak, label});
        return label;
    }
    return nullptr;
}

// Makes one item per row and leaves texts, selection and enabled state to update. Children with
// another role are skipped. The column count is that of the widest row and at least 1, also for an
// empty table.
QWidget* SimulatedLightroomDialog::listFor(const NodePtr& table) {
    auto* list = new QTreeWidget(content_);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    int columns = 1;
    for (const auto& row : table->children()) {
        if (row->role() != kDialogRow) continue;
        auto* item = new QTreeWidgetItem(list);
        columns = std::max(columns, int(rowTexts(*row).size()));
        bindings_.push_back(Binding{Binding::Kind::row, row, list, item});
    }
    list->setColumnCount(columns);
    list->setColumnWidth(0, 240);
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
        // update selects items too, and this signal fires for that as well; without the test
        // Lightroom's own state would go back to it as a user's choice.
        if (updating_) return;
        // The row chosen now: a selected one that Lightroom does not hold selected yet.
        const auto chosen = list->selectedItems();
        for (const auto& binding : bindings_) {
            if (!binding.item || !chosen.contains(binding.item)) continue;
            auto row = binding.element.lock();
            // If row A is held selected and the user clicks B, the list has B alone chosen and B
            // is not held yet, so B is sent. A row already held sends nothing.
            if (row && !selectedNode(*row)) return select(binding.element);
        }
    });
    return list;
}

// Copies the elements' state into the existing widgets without making or removing any. Values that
// are compared first are set only when they differ, which keeps a refresh from disturbing widgets
// that have not changed.
void SimulatedLightroomDialog::update() {
    if (!isOpen()) return;
    updating_ = true;
    const QString title = QString::fromStdString(textOf(*node_, AXAttribute::title));
    if (windowTitle() != title) setWindowTitle(title);
    auto defaultButton = defaultButton_.lock();
    for (const auto& binding : bindings_) {
        auto element = binding.element.lock();
        // An element that is gone keeps its last shown state until follow rebuilds the content.
        if (!element || !element->isValid()) continue;
        switch (binding.kind) {
        case Binding::Kind::label: setTextIfChanged(static_cast<QLabel*>(binding.widget), shownText(*element)); break;
        case Binding::Kind::button: {
            auto* button = static_cast<QAbstractButton*>(binding.widget);
            setTextIfChanged(button, QString::fromStdString(textOf(*element, AXAttribute::title)));
            button->setEnabled(LightroomViewSupport::isEnabled(*element));
            // Its help text is its tooltip (also why a disabled button does nothing).
            const QString help = QString::fromStdString(textOf(*element, AXAttribute::help));
            if (button->toolTip() != help) button->setToolTip(help);
            // The disclosure button is no QPushButton and cannot be a default, hence the cast.
            // Without a known default button the comparison fails for each button, and none is
            // marked.
            if (auto* push = dynamic_cast<QPushButton*>(button)) push->setDefault(element == defaultButton);
            break;
        }
        case Binding::Kind::checkBox: {
            auto* box = static_cast<QCheckBox*>(binding.widget);
            setTextIfChanged(box, QString::fromStdString(textOf(*element, AXAttribute::title)));
            box->setEnabled(LightroomViewSupport::isEnabled(*element));
            const Qt::CheckState state = checkState(*element);
            if (state == Qt::PartiallyChecked) box->setTristate(true);
            // Setting the state this way does not pass through nextCheckState, so it presses
            // nothing.
            if (box->checkState() != state) box->setCheckState(state);
            break;
        }
        case Binding::Kind::row: {
            const QStringList texts = rowTexts(*element);
            for (int column = 0; column < texts.size(); ++column) {
                if (binding.item->text(column) != texts[column]) binding.item->setText(column, texts[column]);
            }
            const bool selected = selectedNode(*element);
            if (binding.item->isSelected() != selected) binding.item->setSelected(selected);
            binding.item->setDisabled(!LightroomViewSupport::isEnabled(*element));
            break;
        }
        }
    }
    updating_ = false;
}

// Takes the lighter of two ways: a rebuild only if elements came or went, otherwise an update in
// place, which keeps keyboard focus and scroll positions.
void SimulatedLightroomDialog::follow() {
    if (!isOpen()) return;
    // An element gone also means a new one may stand where it stood (the same place in memory).
    const bool gone = std::any_of(bindings_.begin(), bindings_.end(), [](const Binding& binding) {
        auto element = binding.element.lock();
        return !element || !element->isValid();
    });
    if (gone || structureOf(node_) != structure_) {
        build();
    } else {
        update();
    }
}

// Acts through the accessibility element, as an outside client would. The result is ignored,
// because acted shows whatever state the element has afterwards. The locked pointer keeps the node
// alive during the action, even if the press closes its dialog.
void SimulatedLightroomDialog::press(const std::weak_ptr<SimulatedAXNode>& element) {
    auto pressed = element.lock();
    if (!pressed || !pressed->isValid()) return;
    if (auto handle = mac_.accessibility().elementFor(pressed)) (void)handle->performAction(AXAction::press);
    acted();
}

// Only asks for this row to be selected; what became of the other rows is read back by the update
// that follows.
void SimulatedLightroomDialog::select(const std::weak_ptr<SimulatedAXNode>& row) {
    auto chosen = row.lock();
    if (!chosen || !chosen->isValid()) return;
    if (auto handle = mac_.accessibility().elementFor(chosen)) {
        (void)handle->setAttributeValue(AXAttribute::selected, AXValue(true));
    }
    acted();
}

// Updates and never rebuilds, since it runs inside a signal of one of the widgets and a rebuild
// would delete that widget under it. Elements that came or went wait for follow.
void SimulatedLightroomDialog::acted() {
    // What the action changed shows at once; a dialog Lightroom closed goes from the screen now
    // and is ended by the next refresh of the window.
    if (!isOpen()) {
        hide();
        return;
    }
    update();
}

// Searches depth first for a button whose title is the Cancel label in Lightroom's interface
// language. A dialog without one is ended through its default button; the result is null if there
// is none of that either.
NodePtr SimulatedLightroomDialog::cancelButton() const {
    const std::string cancel =
        SimulatedLightroomStrings::label(mac_.lightroom().interfaceLanguage(), "AgAppController/Cancel");
    // Held in a std::function because the search calls itself for each child.
    std::function<NodePtr(const NodePtr&)> find = [&](const NodePtr& node) -> NodePtr {
        for (const auto& child : node->children()) {
            if (child->role() == AXRole::button && textOf(*child, AXAttribute::title) == cancel) return child;
            if (auto found = find(child)) return found;
        }
        return nullptr;
    };
    if (auto found = find(node_)) return found;
    return defaultButton_.lock();
}

// Tells whether the dialog is gone, which is also true if it was closed before. Lightroom may keep
// it open after the press; then the widgets are refreshed and the answer is false.
bool SimulatedLightroomDialog::cancel() {
    if (!isOpen()) return true;
    if (auto button = cancelButton(); button && button->isValid()) {
        if (auto handle = mac_.accessibility().elementFor(button)) (void)handle->performAction(AXAction::press);
    }
    if (isOpen()) {
        update();
        return false;
    }
    return true;
}

void SimulatedLightroomDialog::closeEvent(QCloseEvent* event) {
    // The dialog goes only once Lightroom closed it.
    if (cancel()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// QDialog calls this for the Escape key. Leaving the base call out keeps the window up while
// Lightroom still has the dialog open.
void SimulatedLightroomDialog::reject() {
    if (cancel()) QDialog::reject();
}

// Activating this window counts as activating Lightroom. The same event comes when the window
// loses activation, and the isActiveWindow test lets that pass.
void SimulatedLightroomDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    LightroomViewSupport::activateLightroom(mac_);
}

void SimulatedLightroomDialogs::Ending::operator()(SimulatedLightroomDialog* dialog) const {
    // Ended once the current event is done: the window system may be in the middle of moving the
    // activation away from it (a press of its Done button hides it, and the activation of the
    // window beneath refreshes the dialogs), and Qt still reads the window it deactivates.
    dialog->hide();
    // The deleter has taken the dialog over from its smart pointer, and Qt deletes it when control
    // is back in the event loop.
    dialog->deleteLater();
}

SimulatedLightroomDialogs::SimulatedLightroomDialogs(SimulatedMac& mac, QWidget& owner) : mac_(mac), owner_(owner) {}

SimulatedLightroomDialogs::~SimulatedLightroomDialogs() = default;

void SimulatedLightroomDialogs::follow() {
    // Read before the search: a change made while it runs leaves a newer revision.
    const std::uint64_t revision = mac_.accessibility().revision();
    // An unchanged revision means there is nothing new to show, so frequent refreshes cost one
    // comparison and no search.
    if (followed_ == revision) return;
    followed_ = revision;
    ++searches_;
    const auto open = SimulatedLightroomDialog::openDialogs(mac_);
    // Windows whose dialog closed or is no longer found go first. Erasing an entry runs Ending, so
    // the window is hidden now and deleted later.
    std::erase_if(dialogs_, [&](DialogPointer& dialog) {
        if (dialog->isOpen() && std::find(open.begin(), open.end(), dialog->node()) != open.end()) return false;
        dialog->hide();
        return true;
    });
    for (const auto& node : open) {
        auto same = [&](const DialogPointer& dialog) { return dialog->node() == node; };
        auto found = std::find_if(dialogs_.begin(), dialogs_.end(), same);
        if (found != dialogs_.end()) {
            (*found)->follow();
            continue;
        }
        // The owner as parent keeps the dialog above the window it belongs to.
        DialogPointer dialog(new SimulatedLightroomDialog(mac_, node, &owner_));
        dialog->show();
        dialogs_.push_back(std::move(dialog));
    }
    // Kept in Lightroom's order.
    std::stable_sort(dialogs_.begin(), dialogs_.end(), [&](const auto& a, const auto& b) {
        // The entries left are all in the list just found, so their positions can be compared:
        // windows A, B with dialogs found as B, A end up as B, A.
        return std::find(open.begin(), open.end(), a->node()) < std::find(open.begin(), open.end(), b->node());
    });
}

// The pointers are borrowed from dialogs_ and must not be kept past the next follow, which may end
// any of these dialogs.
std::vector<SimulatedLightroomDialog*> SimulatedLightroomDialogs::shown() const {
    std::vector<SimulatedLightroomDialog*> shown;
    for (const auto& dialog : dialogs_) shown.push_back(dialog.get());
    return shown;
}

}  // namespace kestrune
