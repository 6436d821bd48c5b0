#pragma once

#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <string>
#include <vector>

class QButtonGroup;
class QPushButton;

namespace kestrune {

class SettingsSwitchRow;
class UserDefaults;

// The "Interface" page: what the application shows (the status-bar icon, the widget's main
// button and its fading, the parameter highlight and the hint banners). Every control writes its
// key the moment it changes; the features read the keys themselves. Absent keys show the same
// default their readers assume.
class InterfaceSettingsPage final : public QWidget {
public:
    struct Setting {
        const char* key;
        bool fallback;
    };
    static constexpr Setting showMenuBarIcon{"showMenuBarIcon", true};
    static constexpr Setting widgetPrimaryRecorded{"widgetPrimaryRecorded", true};
    static constexpr Setting fadeWhileHolding{"widgetEditingFadeEnabled", false};
    static constexpr Setting highlight{"highlightParameters", true};
    static constexpr Setting relativeHint{"showRelativeHint", true};
    static constexpr Setting autoSyncHint{"showAutoSyncHint", false};

    // A stored Boolean, or its default while the key is absent.
    static bool read(const UserDefaults& defaults, Setting setting);
    // "Show hints": on while the relative hint is on, else as the Auto Sync hint; writing sets
    // the relative hint, then the Auto Sync hint.
    static bool showHints(const UserDefaults& defaults);
    static void setShowHints(UserDefaults& defaults, bool on);

    explicit InterfaceSettingsPage(QWidget* parent = nullptr);

    // Shows the stored values again.
    void refresh();
    // The rows in order: icon, fade, highlight, hints.
    const std::vector<SettingsSwitchRow*>& switches() const { return switches_; }
    // "All settings" (false) and "Recorded edits" (true).
    QPushButton* segment(bool recorded) const { return recorded ? recorded_ : allSettings_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<SettingsSwitchRow*> switches_;
    QPushButton* allSettings_;
    QPushButton* recorded_;
    QButtonGroup* picker_;
    ObserverHandle defaultsObserver_;
};

}  // namespace kestrune
