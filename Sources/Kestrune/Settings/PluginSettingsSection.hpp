#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

class QHBoxLayout;
class QPushButton;

namespace kestrune {

class FirstRunAutopilot;
class SettingsRow;

// What the "Lightroom plug-in" card says: the state row's texts, the button that fixes the
// problem (outlined while the settings pointer points at the plug-in), a spinner while setup
// works, a second button before the first, and a green check when all is well.
struct PluginCardState {
    std::string title;
    std::string detail;  // empty: no detail line
    std::optional<FirstRunAction> action;
    bool busy = false;
    std::optional<FirstRunAction> cancel;
    bool healthy = false;

    bool operator==(const PluginCardState&) const = default;

    static PluginCardState make(const std::optional<ConnectionSnapshot>& snapshot, const FirstRunGuidance& guidance);
};

// The "Lightroom plug-in" card of the General page, over the first-run autopilot: its state row
// and the plug-in folder row. Each time it is shown it asks the autopilot for a fresh check.
class PluginSettingsSection final : public QWidget {
public:
    static constexpr const char* kTitle = "Lightroom plug-in";
    static constexpr const char* kShowFolder = "Show plug-in folder";

    explicit PluginSettingsSection(FirstRunAutopilot& autopilot, QWidget* parent = nullptr);

    // Lightroom's Modules folder, with the home folder written as "~".
    static std::string folderText(const std::filesystem::path& support, const std::filesystem::path& home);

    const PluginCardState& state() const { return state_; }
    SettingsRow* stateRow() const { return stateRow_; }
    SettingsRow* folderRow() const { return folderRow_; }
    QPushButton* actionButton() const { return action_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* spinner() const { return spinner_; }
    QWidget* checkmark() const { return check_; }
    QPushButton* showFolderButton() const { return showFolder_; }

    // Draws the autopilot's current state.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    FirstRunAutopilot& autopilot_;
    PluginCardState state_;
    SettingsRow* stateRow_;
    SettingsRow* folderRow_;
    QWidget* spinner_;
    QPushButton* cancel_;
    QPushButton* action_;
    QWidget* check_;
    QPushButton* showFolder_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle subscription_;
    bool drawn_ = false;
};

}  // namespace kestrune
