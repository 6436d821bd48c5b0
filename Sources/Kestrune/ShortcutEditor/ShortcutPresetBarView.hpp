#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/ShortcutEditor/ShortcutPresetBar.hpp"

#include <QWidget>

#include <memory>

class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrune {

// The preset bar drawn with Qt: "Preset", the preset button (which opens the menu 4 pt below it),
// the note, the name sheet and the presets popover. Everything it shows comes from the bar model;
// it redraws on the next turn after the model or the preset controller announced a change.
class ShortcutPresetBarView : public QWidget {
public:
    ShortcutPresetBarView(KeyboardPresetController& presets, ShortcutPresetBar::Actions actions, QWidget* parent = nullptr);
    ~ShortcutPresetBarView() override;

    ShortcutPresetBar& model() { return *model_; }
    QPushButton* presetButton() const { return button_; }
    QLabel* noteLabel() const { return note_; }
    // The open name sheet and its field and confirming button, if any.
    QDialog* nameSheet() const { return sheet_; }
    QLineEdit* sheetField() const { return sheetField_; }
    QPushButton* sheetConfirm() const { return sheetConfirm_; }
    QFrame* hintPopover() const { return popover_; }

    // Brings the widgets in line with the model now.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The hint waits for its window to be the active one: it belongs to that window and never
    // comes up over another application's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncSheet();
    void syncPopover();

    KeyboardPresetController& presets_;
    std::unique_ptr<ShortcutPresetBar> model_;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* note_ = nullptr;
    QDialog* sheet_ = nullptr;
    QLabel* sheetTitle_ = nullptr;
    QLineEdit* sheetField_ = nullptr;
    QPushButton* sheetConfirm_ = nullptr;
    std::string sheetIdentity_;
    QFrame* popover_ = nullptr;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    std::vector<ObserverHandle> observers_;
};

}  // namespace kestrune
