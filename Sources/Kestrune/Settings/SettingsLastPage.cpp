#include "Kestrune/Settings/SettingsLastPage.hpp"

#include "Platform/UserDefaults.hpp"

namespace kestrune {

const std::set<std::string>& SettingsLastPage::pages() {
    static const std::set<std::string> remembered{"shortcuts", "correction", "interface", "general", "about"};
    return remembered;
}

std::string SettingsLastPage::initial(const UserDefaults& defaults) {
    if (!defaults.boolean(kSetupCompletedKey)) return "setup";
    // Only text counts: a number or any other kind stored under the key is no page.
    std::string page;
    if (auto value = defaults.object(kKey)) {
        if (const auto* text = value->stringValue()) page = *text;
    }
    return pages().count(page) ? page : "shortcuts";
}

}  // namespace kestrune
