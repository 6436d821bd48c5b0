/*
 * Takes the application out of a workspace notice and filters the running applications by bundle
 * identifier.
 */
#include "Platform/Workspace.hpp"

#include "Platform/NotificationCenter.hpp"

namespace kestrune {

RunningApplicationPtr notifiedApplication(const Notification& notification) {
    auto found = notification.userInfo.find(kWorkspaceApplicationKey);
    if (found == notification.userInfo.end()) return nullptr;
    // The pointer form of any_cast gives null for another type instead of throwing.
    if (auto app = std::any_cast<RunningApplicationPtr>(&found->second)) return *app;
    return nullptr;
}

std::vector<RunningApplicationPtr> Workspace::runningApplications(const std::string& bundleIdentifier) const {
    std::vector<RunningApplicationPtr> matching;
    for (auto& app : runningApplications()) {
        // An application without an identifier compares unequal to every string.
        if (app->bundleIdentifier() == bundleIdentifier) matching.push_back(app);
    }
    return matching;
}

}  // namespace kestrune
