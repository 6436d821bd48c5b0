#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedValue.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// The link between the settings pages and the tab strip in the window's title band: the pages'
// container publishes the titles, the badged pages and the selected index; the strip shows them
// and calls `select`. One for the process. Main thread.
class SettingsTabsModel final : public ObservableObject {
public:
    static SettingsTabsModel& shared();

    PublishedValue<std::vector<std::string>> titles{*this, {}};
    PublishedValue<int> selected{*this, 0};
    PublishedValue<std::set<int>> badged{*this, {}};
    // Selects the page at an index; does nothing until a container sets it.
    std::function<void(int)> select = [](int) {};

    // Assigns each published value only when it differs, so that an update that changes nothing
    // redraws nothing.
    void publish(const std::vector<std::string>& newTitles, const std::set<int>& newBadged, int newSelected);
};

}  // namespace kestrune
