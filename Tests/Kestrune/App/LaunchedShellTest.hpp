#pragma once

#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/AppDelegate.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Support/PlatformTest.hpp"

#include <memory>

namespace kestrune::testing {

// The application started in the background on a fresh simulated session, with every service
// live except the relaunch, which only counts, and setup's autopilot, which is not started.
class LaunchedShellTest : public PlatformTest {
protected:
    LaunchedShellTest() {
        sim().launch().arguments = {"--background"};
        ShellServices services = ShellServices::live();
        // Setup's autopilot is not started: the tests publish its values themselves, and its own
        // checks of the bare simulated session would replace them.
        services.startAutopilot = [] {};
        // Checks a page forces see the snapshot the test published last.
        FirstRunAutopilot::shared().env.capture = [] {
            return FirstRunAutopilot::shared().snapshot.get().value_or(readySnapshot());
        };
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
