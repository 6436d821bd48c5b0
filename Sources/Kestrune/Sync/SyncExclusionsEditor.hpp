#pragma once

#include "Kestrune/Sync/SyncExclusionsEditorModel.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace kestrune {

// The view of the exclusions editor: the model's check boxes in four columns, the preset pop-up
// and its actions menu, the naming row and the bottom bar. It draws what the model computes and
// hands every action to it. Escape cancels, Return saves. Main thread only.
class SyncExclusionsEditor : public QWidget {
public:
    // `close` closes the window; `reduceMotion` leaves every animation out.
    SyncExclusionsEditor(SyncExclusionsEditorModel model, std::function<void()> close, bool reduceMotion,
                         QWidget* parent = nullptr);
    ~SyncExclusionsEditor() override;

    SyncExclusionsEditorModel& model() { return model_; }
    // Draws the model's current state.
    void refresh();

    static constexpr int kDisclosureMilliseconds = 160;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box {
        QCheckBox* box;
        std::vector<std::string> ids;
        bool group;
    };
    struct Disclosure {
        QToolButton* button;
        QWidget* hidden;
        SyncExclusionsEditorModel::Block block;
    };
    QWidget* buildContent();
    QWidget* buildSection(const SyncExclusionsEditorModel::Section& section);
    QWidget* buildBlock(const SyncExclusionsEditorModel::Block& block);
    QCheckBox* leafBox(const std::string& id, const std::string& title);
    QCheckBox* groupBox(const std::string& objectName, const std::string& title, std::vector<std::string> ids);
    QWidget* buildNamingRow();
    QWidget* buildBottomBar();
    void rebuildPresetControls();
    void toggleDisclosure(Disclosure& disclosure);
    void save();

    SyncExclusionsEditorModel model_;
    std::function<void()> close_;
    bool reduceMotion_;
    std::vector<Box> boxes_;
    std::vector<Disclosure> disclosures_;
    QWidget* namingRow_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLabel* nameMessage_ = nullptr;
    QPushButton* nameButton_ = nullptr;
    QPushButton* checkAll_ = nullptr;
    QPushButton* checkNone_ = nullptr;
    QWidget* presetControls_ = nullptr;
    QComboBox* presetPopup_ = nullptr;
    QToolButton* presetActions_ = nullptr;
    QMenu* presetMenu_ = nullptr;
    QAction* updateAction_ = nullptr;
    QAction* renameAction_ = nullptr;
    QAction* separatorAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QPushButton* save_ = nullptr;
    std::optional<SyncExclusionsEditorModel::Naming> shownNaming_;
};

}  // namespace kestrune
