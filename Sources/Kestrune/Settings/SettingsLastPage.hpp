#pragma once

#include <set>
#include <string>

namespace kestrune {

class UserDefaults;

// Which settings page the window opens on, and which pages are remembered for that.
struct SettingsLastPage {
    static constexpr const char* kKey = "settingsLastPage";
    static constexpr const char* kSetupCompletedKey = "setupCompleted";

    // The pages whose selection is remembered ("setup" is not one of them).
    static const std::set<std::string>& pages();
    // "setup" until setup is completed; then the remembered page, or "shortcuts".
    static std::string initial(const UserDefaults& defaults);
};

}  // namespace kestrune
