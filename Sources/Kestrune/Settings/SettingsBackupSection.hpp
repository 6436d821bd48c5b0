#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Settings/SettingsBackupSectionModel.hpp"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace kestrune {

class KestruneDialogHost;
class SettingsCard;
class SettingsRow;

// The "Backup and reset" card of the settings window's general page: export and import, the
// status line, the import confirmation and, when the page gives one, the reset row.
class SettingsBackupSection : public QWidget {
public:
    static constexpr const char* kTitle = "Backup and reset";
    static constexpr const char* kRowDetail =
        "Saves your settings and shortcuts to a file, for another Mac or as a backup. Permissions, privacy "
        "choices and window positions are not included.";
    static constexpr const char* kResetDetail =
        "Your connection to Lightroom, the macOS login setting and the widget position stay as they are.";

    explicit SettingsBackupSection(std::shared_ptr<SettingsBackupSectionModel> model, QWidget* parent = nullptr);

    SettingsBackupSectionModel& model() { return *model_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* resetButton() const { return reset_; }
    SettingsRow* resetRow() const { return resetRow_; }
    QLabel* statusLabel() const { return status_; }
    KestruneDialogHost* dialogHost() const { return dialog_; }
    // Brings the status line in line with the model.
    void refresh();

private:
    std::shared_ptr<SettingsBackupSectionModel> model_;
    SettingsCard* card_;
    QPushButton* export_;
    QPushButton* import_;
    QPushButton* reset_ = nullptr;
    SettingsRow* resetRow_ = nullptr;
    QLabel* status_;
    KestruneDialogHost* dialog_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle changes_;
};

}  // namespace kestrune
