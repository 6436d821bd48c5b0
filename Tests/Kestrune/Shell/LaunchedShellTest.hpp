#pragma once

#include "Kestrune/Shell/AppDelegate.hpp"
#include "Kestrune/Shell/ShellNotifications.hpp"
#include "Support/PlatformTest.hpp"

#include <memory>

namespace kestrune::testing {

// The application started in the background on a fresh simulated session, with every service
// live except the relaunch, which only counts.
class LaunchedShellTest : public PlatformTest {
protected:
    LaunchedShellTest() {
        sim().launch().arguments = {"--background"};
        ShellServices services = ShellServices::live();
        services.relaunch = [this] { ++relaunches; };
        delegate = AppDelegate::make(services);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        sim().settle();
        selects = platform().notifications.addObserver(ShellNotifications::kestruneSelectConnection, nullptr,
                                                       DeliveryQueue::postingThread,
                                                       [this](const Notification&) { ++selectConnections; });
    }

    std::shared_ptr<AppDelegate> delegate;
    ObserverHandle selects;
    int selectConnections = 0;
    int relaunches = 0;
};

}  // namespace kestrune::testing
