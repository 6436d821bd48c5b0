#pragma once

#include <QWidget>

namespace kestrune {

class KestruneUpdater;
class PluginUpdateCoordinator;

// The "Updates" card of the settings window's General page, over the updater and the plug-in
// update coordinator.
//
// Stand-in until updates are built: the card with its title and no rows.
class UpdateSettingsSection final : public QWidget {
public:
    static constexpr const char* kTitle = "Updates";
    UpdateSettingsSection(KestruneUpdater& updater, PluginUpdateCoordinator& plugins, QWidget* parent = nullptr);
};

}  // namespace kestrune
