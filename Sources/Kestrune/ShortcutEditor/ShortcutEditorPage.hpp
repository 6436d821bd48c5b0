#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/ShortcutEditor/KeyboardPresetCommands.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorRows.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QToolButton;

namespace kestrune {

class AssignmentLine;
class KeyboardAssignmentsModel;
class KestruneDialogHost;
class ShortcutListView;
class ShortcutModeButton;
class ShortcutPresetBarView;
class ShortcutRoundButton;
class ShortcutSearchBox;

// The shortcut editor page drawn with Qt: the preset bar, the toolbar (search box, Configured/All,
// filter, undo, redo, more), and the list panel with its column header, the list (widgets only for
// the rows in view) and the hint banner; questions show as sheets over the page. Everything comes
// from the page model; the page redraws on the next turn after the model, its undo history or its
// scroll room announced a change. Showing the page starts a visit of the model (`pageShown`),
// hiding it ends the visit.
class ShortcutEditorPage : public QWidget {
public:
    static constexpr int kPadding = 12;
    static constexpr int kSpacing = 8;
    static constexpr int kRevealSteps = 10;

    explicit ShortcutEditorPage(std::shared_ptr<KeyboardAssignmentsModel> model, QWidget* parent = nullptr);
    ~ShortcutEditorPage() override;

    KeyboardAssignmentsModel& model() const { return *model_; }
    // Brings every widget in line with the model now.
    void refresh();

    ShortcutPresetBarView* presetBar() const { return presetBar_; }
    ShortcutSearchBox* searchBox() const { return search_; }
    ShortcutModeButton* configuredSegment() const { return configured_; }
    ShortcutModeButton* allSegment() const { return all_; }
    ShortcutRoundButton* filterButton() const { return filter_; }
    ShortcutRoundButton* undoButton() const { return undo_; }
    ShortcutRoundButton* redoButton() const { return redo_; }
    ShortcutRoundButton* moreButton() const { return more_; }
    AssignmentLine* columnHeader() const { return header_; }
    ShortcutListView* list() const { return list_; }
    QWidget* listPanel() const { return panel_; }
    // The hint banner while shown, else null; its text and close button.
    QWidget* hintBanner() const;
    QLabel* hintLabel() const { return hintLabel_; }
    QToolButton* hintClose() const { return hintClose_; }
    KestruneDialogHost& dialogHost() const { return *dialogHost_; }
    // The panel border's width for the window's display scale.
    double borderWidth() const;
    // The list items of the last rendering.
    const std::vector<ShortcutListItem>& items() const { return items_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutToolbar();
    void reveal(const std::string& rowID);
    // Stops the reveal scroll and clears the page's reveal request.
    void finishReveal();
    void popUp(QWidget* anchor, std::shared_ptr<Menu> menu, bool trailing);

    std::shared_ptr<KeyboardAssignmentsModel> model_;
    KeyboardPresetCommands commands_;
    ShortcutEditorRows rows_;
    struct Listable {
        std::vector<KeyboardCommand> catalog;
        AssignedShortcuts bindings;
        std::vector<NativeKeyboardMenuEntry> entries;
        std::vector<KeyboardCommand> commands;
    };
    std::optional<Listable> listable_;
    std::vector<ShortcutListItem> items_;
    std::map<std::string, std::size_t> itemIndex_;
    std::string listedSearch_;  // the search text the list shows the results of

    ShortcutPresetBarView* presetBar_ = nullptr;
    QWidget* toolbar_ = nullptr;
    ShortcutSearchBox* search_ = nullptr;
    QWidget* segments_ = nullptr;
    ShortcutModeButton* configured_ = nullptr;
    ShortcutModeButton* all_ = nullptr;
    ShortcutRoundButton* filter_ = nullptr;
    ShortcutRoundButton* undo_ = nullptr;
    ShortcutRoundButton* redo_ = nullptr;
    ShortcutRoundButton* more_ = nullptr;
    QWidget* panel_ = nullptr;
    AssignmentLine* header_ = nullptr;
    ShortcutListView* list_ = nullptr;
    QWidget* fade_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QToolButton* hintClose_ = nullptr;
    std::unique_ptr<KestruneDialogHost> dialogHost_;
    std::vector<ObserverHandle> observers_;
    TimerHandle revealTimer_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
};

}  // namespace kestrune
