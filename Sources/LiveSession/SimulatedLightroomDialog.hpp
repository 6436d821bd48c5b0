#pragma once

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTreeWidget;
class QVBoxLayout;

namespace kestrune {

class SimulatedMac;
class SimulatedAXNode;

// One of the simulated Lightroom's dialogs — a window with the subrole "AXDialog" (the Plug-in
// Manager, Synchronize Settings and its Paste Settings question) or a sheet of a window — shown as
// a real dialog built from the dialog's Accessibility elements and nothing else: static texts are
// labels, buttons push buttons (the default button as the tree names it), check boxes check boxes,
// a table's rows the rows of a list, groups and scroll areas boxes and scroll areas. A button or
// check box clicked here presses its element, a row chosen here is selected on its element, as an
// Accessibility client does; what the element then holds is what the widget shows. Closing the
// dialog by its title bar (or Escape) presses the dialog's Cancel button, or its default button
// where it has no Cancel (the Plug-in Manager's Done); while Lightroom keeps the dialog open the
// dialog stays. Return clicks the default button, as in any dialog; keys typed here do not go into
// the session's event stream. Main thread.
class SimulatedLightroomDialog : public QDialog {
public:
    SimulatedLightroomDialog(SimulatedMac& mac, std::shared_ptr<SimulatedAXNode> node, QWidget* parent);
    ~SimulatedLightroomDialog() override;

    // Whether the element shows as a dialog of its own instead of inside Lightroom's drawing.
    static bool isDialog(const SimulatedAXNode& node);
    // Lightroom's dialogs as they are open now: its dialog windows, then the sheets of its windows.
    static std::vector<std::shared_ptr<SimulatedAXNode>> openDialogs(SimulatedMac& mac);

    const std::shared_ptr<SimulatedAXNode>& node() const { return node_; }
    // Whether Lightroom still shows the dialog.
    bool isOpen() const;
    // Brings the widgets in line with the elements: built anew when elements came or went, else
    // their titles, values, enabled states and the rows' selection updated. Not to be called from
    // one of this dialog's own handlers (a rebuild deletes the widgets).
    void follow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // The window system activating the dialog activates the simulated Lightroom, whose window it is.
    void changeEvent(QEvent* event) override;

private:
    struct Binding;
    class ElementCheckBox;
    void build();
    void fill(QVBoxLayout& column, const std::shared_ptr<SimulatedAXNode>& container, bool top);
    QWidget* widgetFor(const std::shared_ptr<SimulatedAXNode>& element);
    QWidget* listFor(const std::shared_ptr<SimulatedAXNode>& table);
    void update();
    void press(const std::weak_ptr<SimulatedAXNode>& element);
    void select(const std::weak_ptr<SimulatedAXNode>& row);
    void acted();
    bool cancel();
    std::shared_ptr<SimulatedAXNode> cancelButton() const;

    SimulatedMac& mac_;
    std::shared_ptr<SimulatedAXNode> node_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<Binding> bindings_;
    std::weak_ptr<SimulatedAXNode> defaultButton_;
    std::size_t structure_ = 0;
    bool updating_ = false;
};

// The dialogs a window shows for the simulated Lightroom's: one per dialog Lightroom has open,
// following its elements, and gone when Lightroom closes it (deleted once the event that saw it
// close is done).
class SimulatedLightroomDialogs {
public:
    // The dialogs stand above `owner`.
    SimulatedLightroomDialogs(SimulatedMac& mac, QWidget& owner);
    ~SimulatedLightroomDialogs();

    // Opens a dialog for each one Lightroom opened, brings the open ones in line with their
    // elements and ends those Lightroom closed. Lightroom's elements are looked at only when
    // they changed since the last call (the trees' revision says so).
    void follow();
    // The dialogs shown, in the order Lightroom lists them.
    std::vector<SimulatedLightroomDialog*> shown() const;
    // How many times Lightroom's windows were searched for dialogs.
    std::int64_t searches() const { return searches_; }

private:
    // A dialog is ended through the event loop, never in the middle of an event.
    struct Ending {
        void operator()(SimulatedLightroomDialog* dialog) const;
    };
    using DialogPointer = std::unique_ptr<SimulatedLightroomDialog, Ending>;
    SimulatedMac& mac_;
    QWidget& owner_;
    std::vector<DialogPointer> dialogs_;
    std::optional<std::uint64_t> followed_;  // the trees' revision the dialogs follow
    std::int64_t searches_ = 0;
};

}  // namespace kestrune
