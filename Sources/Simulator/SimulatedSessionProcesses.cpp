/*
 * Adds applications to the session's running list, stores termination and launch callbacks by
 * bundle identifier, and answers which executable belongs to a pid. All of these tables share one
 * mutex, which a launch releases before it notifies anyone. A path set for a pid comes before one
 * derived from the running application.
 */
#include "Simulator/SimulatedSession.hpp"

namespace kestrune {

SimulatedApplicationPtr SimulatedSession::launchApplicationAt(const std::optional<std::string>& bundleIdentifier,
                                                              const std::string& name,
                                                              const std::filesystem::path& bundlePath, bool activate) {
    SimulatedApplicationPtr app;
    {
        std::lock_guard lock(mutex_);
        app = std::make_shared<SimulatedApplication>(*this, nextPid_++, bundleIdentifier, name, bundlePath, clock_.now());
        running_.push_back(app);
    }
    // Posted after the lock's scope ends, so an observer that calls executablePath does not meet a
    // mutex still held by this launch.
    postWorkspace(kWorkspaceDidLaunchApplication, app);
    if (activate) activateApplication(app);
    return app;
}

void SimulatedSession::setTerminationHandler(const std::string& bundleIdentifier, std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    terminationHandlers_[bundleIdentifier] = std::move(handler);
}

void SimulatedSession::setLauncher(const std::string& bundleIdentifier, std::function<void(bool activate)> launcher) {
    std::lock_guard lock(mutex_);
    launchers_[bundleIdentifier] = std::move(launcher);
}

void SimulatedSession::setExecutablePath(int pid, std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    executablePaths_[pid] = std::move(path);
}

std::optional<std::string> SimulatedSession::executablePath(int pid) const {
    std::lock_guard lock(mutex_);
    // A stored nullopt also counts as set, which lets a live pid report no path.
    if (auto set = executablePaths_.find(pid); set != executablePaths_.end()) return set->second;
    for (const auto& app : running_) {
        if (app->processIdentifier() != pid || app->isTerminated()) continue;
        // An application named Foo in /Applications/Foo.app gives
        // /Applications/Foo.app/Contents/MacOS/Foo; without a bundle it gives /usr/libexec/Foo.
        if (auto bundle = app->bundleURL()) return (*bundle / "Contents" / "MacOS" / app->localizedName()).string();
        return "/usr/libexec/" + app->localizedName();
    }
    return std::nullopt;
}

}  // namespace kestrune
