#include "Platform/Workspace.hpp"

namespace kestrune {

std::vector<RunningApplicationPtr> Workspace::runningApplications(const std::string& bundleIdentifier) const {
    std::vector<RunningApplicationPtr> matching;
    for (auto& app : runningApplications()) {
        if (app->bundleIdentifier() == bundleIdentifier) matching.push_back(app);
    }
    return matching;
}

}  // namespace kestrune
