#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Workspace notification names and the user-info key of the application they concern.
inline constexpr const char* kWorkspaceDidActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* kWorkspaceDidLaunchApplication = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* kWorkspaceDidTerminateApplication = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* kWorkspaceApplicationKey = "NSWorkspaceApplicationKey";
// Posted on the workspace's centre, with no application, when the active Space changes.
inline constexpr const char* kWorkspaceActiveSpaceDidChange = "NSWorkspaceActiveSpaceDidChangeNotification";
// Posted on the workspace's centre, with no application, before the computer sleeps and when the
// user's session stops being the active one (fast user switching).
inline constexpr const char* kWorkspaceWillSleep = "NSWorkspaceWillSleepNotification";
// Posted on the workspace's centre, with no application, after the computer woke.
inline constexpr const char* kWorkspaceDidWake = "NSWorkspaceDidWakeNotification";
inline constexpr const char* kWorkspaceSessionDidResignActive = "NSWorkspaceSessionDidResignActiveNotification";

// A process of the session as the workspace reports it.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;
    virtual int processIdentifier() const = 0;
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual std::optional<std::filesystem::path> bundleURL() const = 0;
    virtual std::string localizedName() const = 0;
    virtual double launchDate() const = 0;
    virtual bool isTerminated() const = 0;
    // Brings the application to the front; answers whether the request was accepted.
    virtual bool activate(bool ignoringOtherApps) = 0;
    // Asks the application to quit; answers whether the request was delivered.
    virtual bool terminate() = 0;
};
using RunningApplicationPtr = std::shared_ptr<RunningApplication>;

struct Notification;
// The application a workspace notice names under kWorkspaceApplicationKey; none when the
// user info lacks the key or holds anything but a RunningApplicationPtr there.
RunningApplicationPtr notifiedApplication(const Notification& notification);

// The session's running applications. Notices go to the platform's workspace notification
// centre, with the application under kWorkspaceApplicationKey as a RunningApplicationPtr.
class Workspace {
public:
    virtual ~Workspace() = default;
    virtual RunningApplicationPtr frontmostApplication() const = 0;
    virtual std::vector<RunningApplicationPtr> runningApplications() const = 0;
    std::vector<RunningApplicationPtr> runningApplications(const std::string& bundleIdentifier) const;
    // The installed application bundle for an identifier, if any.
    virtual std::optional<std::filesystem::path> urlForApplication(const std::string& bundleIdentifier) const = 0;
    // Launches (or activates) the application with that identifier; answers whether it runs now.
    virtual bool openApplication(const std::string& bundleIdentifier, bool activate) = 0;
    // Opens a document or address with its default handler (recorded by the simulated session).
    virtual bool open(const std::string& url) = 0;
    // Shows a file or folder selected in a file viewer window (recorded by the simulated session).
    virtual void selectInFileViewer(const std::filesystem::path& path) = 0;
    // The running application of this process.
    virtual RunningApplicationPtr currentApplication() const = 0;
};

}  // namespace kestrune
