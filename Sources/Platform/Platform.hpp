#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/ArchiveTool.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Platform/Bundle.hpp"
#include "Platform/Clock.hpp"
#include "Platform/CrashReporter.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/EventTaps.hpp"
#include "Platform/FilePanels.hpp"
#include "Platform/Files.hpp"
#include "Platform/HttpsClient.hpp"
#include "Platform/KeyboardInputSources.hpp"
#include "Platform/LaunchContext.hpp"
#include "Platform/LoginItems.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Menus.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/Panels.hpp"
#include "Platform/Pasteboard.hpp"
#include "Platform/ProcessLauncher.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/SystemSettings.hpp"
#include "Platform/TextServices.hpp"
#include "Platform/UpdateFramework.hpp"
#include "Platform/UserDefaults.hpp"
#include "Platform/WindowServer.hpp"
#include "Platform/Workspace.hpp"

#include <cstdint>

namespace kestrune {

// The services a platform brings of its own: time, queues, notification centres, user
// defaults, files, log, bundle, launch context, processes, archives, HTTPS, crash reporting,
// the login item and the update framework.
struct PlatformCore {
    Clock& clock;
    RunLoop& mainLoop;
    DispatchQueues& queues;
    NotificationCenter& notifications;           // the process's default centre
    NotificationCenter& workspaceNotifications;  // the workspace's own centre
    NotificationCenter& distributedNotifications;
    UserDefaultsStorage& defaults;
    HomeFolders home;
    LogRouter& log;
    Bundle& mainBundle;
    LaunchContext& launch;
    ProcessLauncher& processes;
    ArchiveTool& archiveTool;
    HttpsClient& https;
    CrashReporting& crashReporting;
    LoginItems& loginItems;  // the main application's login item
    UpdateFramework& updates;
};

// Every platform service the system uses, installed once per process (or per test): the
// core and the services of the macOS session. `main` installs the real core over the
// simulated session; each test installs a fresh simulated platform with its own home folder.
struct Platform : PlatformCore {
    Workspace& workspace;
    Accessibility& accessibility;
    ApplicationHost& application;
    EventTaps& eventTaps;
    KeyboardInputSources& keyboardInputSources;
    AccessibilityElements& accessibilityElements;
    WindowServer& windowServer;
    SystemSettings& systemSettings;
    TextServices& text;  // folding, characters, equivalence, the user's order, regular expressions
    ScreenCapture& screenCapture;
    StatusBar& statusBar;
    MenuPresenter& menus;
    Panels& panels;
    FilePanels& filePanels;
    Pasteboard& pasteboard;  // the general pasteboard

    static Platform& current();
    static bool isInstalled();
    // Installs `platform` as the current one (null uninstalls). The caller keeps it alive.
    // Every shared instance (SharedInstances) is destroyed first.
    static void install(Platform* platform);
    // Counts installations, so that process-wide caches can tell a newly installed platform.
    static std::uint64_t installation();
};

}  // namespace kestrune
