/*
 * Hands out the process's one tabs model and moves new tab state into its published values one at
 * a time.
 */
#include "Kestrune/Settings/SettingsTabsModel.hpp"

#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

SettingsTabsModel& SettingsTabsModel::shared() {
    static SharedInstance<SettingsTabsModel> instance;
    return instance.get([] { return std::make_shared<SettingsTabsModel>(); });
}

void SettingsTabsModel::publish(const std::vector<std::string>& newTitles, const std::set<int>& newBadged,
                                int newSelected) {
    // Titles go first, so a reader between two assignments can see new titles beside the old
    // badges and selection.
    if (titles.get() != newTitles) titles = newTitles;
    if (badged.get() != newBadged) badged = newBadged;
    if (selected.get() != newSelected) selected = newSelected;
}

}  // namespace kestrune
