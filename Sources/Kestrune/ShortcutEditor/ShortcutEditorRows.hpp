#pragma once

#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/ShortcutListItem.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

namespace kestrune {

class KeyboardAssignmentsModel;

// The widget of one list row. It keeps nothing of the page's state: `refresh` redraws it from the
// page model (the list keeps a row's widget by its item id across refreshes).
class ShortcutRowWidget : public QWidget {
public:
    ShortcutRowWidget(std::string rowID, QWidget* parent);
    const std::string& rowID() const { return rowID_; }
    virtual void refresh() {}
    // A selectable row draws the selection (or the newest recent change) and is selected by a click.
    void setSelectable(std::function<bool()> selected, std::function<bool()> newestRecent, std::function<void()> select);
    // A row of a group fades with it: its opacity follows the page's fading group.
    void setFadeGroup(std::optional<std::string> group) {
        fades_ = true;
        fadeGroup_ = std::move(group);
    }
    bool fades() const { return fades_; }
    const std::optional<std::string>& fadeGroup() const { return fadeGroup_; }
    // The list item the widget was made for. A refreshed item under the same id may differ from it
    // (a heading that moved to the top lost its room above, a show-more row counts anew): such a
    // widget is made anew rather than kept.
    const std::optional<ShortcutListItem>& item() const { return item_; }
    void setItem(ShortcutListItem item) { item_ = std::move(item); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::string rowID_;
    std::function<bool()> selected_;
    std::function<bool()> newestRecent_;
    std::function<void()> select_;
    bool fades_ = false;
    std::optional<std::string> fadeGroup_;
    std::optional<ShortcutListItem> item_;
};

// Makes and refreshes the rows of the editor's list for the page model: labels, group headers,
// command, remap, hold, brush and fixed rows, recent changes, show-more, the new-remap row, dividers
// and the end spacer. `prepare` hands it the listable commands and the menu index of a rendering.
class ShortcutEditorRows {
public:
    explicit ShortcutEditorRows(std::shared_ptr<KeyboardAssignmentsModel> model);

    void prepare(const std::vector<KeyboardCommand>& commands, NativeKeyboardMenuMatching::Index menuIndex);
    // The row's height in the list.
    int height(const ShortcutListItem& item) const;
    // The row's widget; null for an item that shows nothing (a vanished remap, say).
    ShortcutRowWidget* make(const ShortcutListItem& item, QWidget* parent);
    const KeyboardCommand* command(const std::string& id) const;
    const NativeKeyboardMenuMatching::Index& menuIndex() const { return menuIndex_; }
    KeyboardAssignmentsModel& model() const { return *model_; }

private:
    std::shared_ptr<KeyboardAssignmentsModel> model_;
    std::map<std::string, KeyboardCommand> commands_;
    NativeKeyboardMenuMatching::Index menuIndex_;
};

}  // namespace kestrune
