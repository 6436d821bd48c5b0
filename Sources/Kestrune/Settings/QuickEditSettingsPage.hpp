#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

namespace kestrune {

class CorrectionService;
class SettingsCard;
class SettingsKeyRow;
class SettingsSwitchRow;

// The "Quick Edit" page: a sidebar of the four quick edits (exposure, white balance, straighten,
// brush) with a dot that tells whether each is on, and the selected edit's card: its switch, its
// illustration, its keys and options. A warning card above offers to install the correction
// module while it is not in place. The switches, keys and options live in the correction
// services, the brush scrubs and the user defaults; while the settings window is visible the page
// re-checks the module every 2 s. Main thread.
class QuickEditSettingsPage final : public QWidget {
public:
    static constexpr double kRefreshInterval = 2;
    static constexpr const char* kBrushSizeEnabledKey = "brushSizeScrubEnabled";
    static constexpr const char* kBrushFeatherEnabledKey = "brushFeatherScrubEnabled";

    struct Function {
        const char* id;
        const char* symbol;
        const char* name;
        const char* help;
    };
    static const std::array<Function, 4>& functions();

    // "brushSize" and "brushFeather" give "brush"; the four ids give themselves; anything else
    // "exposure".
    static std::string normalized(const std::string& focus);

    explicit QuickEditSettingsPage(std::string focus, QWidget* parent = nullptr);
    ~QuickEditSettingsPage() override;

    // The edit the page is asked to show; applied at once on every request, also when it equals
    // the last one (a selection made in the sidebar meanwhile gives way).
    void setFocus(const std::string& focus);
    const std::string& selected() const { return selected_; }
    void select(const std::string& id);

    // Whether an entry's edit is switched on.
    bool isOn(const std::string& id) const;
    bool brushEnabled() const;
    void setBrushEnabled(bool on);

    bool connectionCardShown() const;
    QPushButton* updateConnectionButton() const { return updateConnection_; }
    QAbstractButton* sidebarButton(const std::string& id) const;
    // The card shown for an id, and its header switch.
    SettingsCard* card(const std::string& id) const;
    QCheckBox* cardSwitch(const std::string& id) const;
    QLabel* statusLine(const std::string& id) const;
    SettingsKeyRow* keyRow(const std::string& modeID) const;
    SettingsSwitchRow* optionRow(const std::string& title) const;
    QWidget* lockedModeRow() const { return lockedRow_; }
    QPushButton* lockedModeButton() const { return lockedButton_; }
    const ScrubActivationKey& sizeKey() const { return sizeKey_; }
    const ScrubActivationKey& featherKey() const { return featherKey_; }

    // Draws the services' and the defaults' current state.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Entry;
    void build();
    void followDefaults();
    void tick();

    std::string focus_;
    std::string selected_ = "exposure";
    std::vector<std::unique_ptr<Entry>> entries_;
    QWidget* connection_ = nullptr;
    QPushButton* updateConnection_ = nullptr;
    QWidget* lockedRow_ = nullptr;
    QWidget* lockedDivider_ = nullptr;
    QPushButton* lockedButton_ = nullptr;
    std::vector<SettingsKeyRow*> keyRows_;
    std::vector<SettingsSwitchRow*> optionRows_;
    ScrubActivationKey sizeKey_;
    ScrubActivationKey featherKey_;
    bool brushSizeOn_ = false;
    bool brushFeatherOn_ = false;
    TimerHandle refresh_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    std::vector<ObserverHandle> observers_;
    std::shared_ptr<QuickEditSettingsPage*> self_;
};

}  // namespace kestrune
