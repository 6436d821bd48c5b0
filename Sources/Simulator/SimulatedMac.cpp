/*
 * Builds the simulated services in dependency order and wires Lightroom to the session and the
 * event stream. Construction connects only the simulated parts with each other; makePlatform later
 * hands them the main loop and notification center of a platform core and lists them in a Platform
 * record. SimulatedMac keeps owning the services throughout.
 */
#include "Simulator/SimulatedMac.hpp"

namespace kestrune {

SimulatedMac::SimulatedMac(const Clock& clock, VirtualClock* virtualClock, NotificationCenter& workspaceNotifications,
                           NotificationCenter& distributedNotifications, const std::filesystem::path& systemRoot,
                           const std::filesystem::path& preferences) {
    session_ = std::make_unique<SimulatedSession>(clock, workspaceNotifications, distributedNotifications, systemRoot);
    // The presence of a virtual clock selects the modal behavior: with one, modal runs are
    // answered by a responder; without one, they nest a real event loop.
    session_->modalRuns().setVirtualTime(virtualClock != nullptr);
    // The window server needs the process identifier of the current application, so the session
    // has to exist first. It also precedes the event stream, which takes a reference to it.
    windowServer_ = std::make_unique<SimulatedWindowServer>(session_->currentApplication()->processIdentifier());
    eventStream_ = std::make_unique<SimulatedEventStream>(*session_, *windowServer_, clock);
    accessibility_ = virtualClock ? std::make_unique<SimulatedAccessibility>(*virtualClock, *windowServer_)
                                  : std::make_unique<SimulatedAccessibility>(*windowServer_);
    inputSources_ = std::make_unique<SimulatedKeyboardInputSources>(distributedNotifications);
    lightroom_ = std::make_unique<SimulatedLightroom>(*session_, *accessibility_, *windowServer_, preferences);
    lightroom_->brushPanel().setClock(&clock);
    // The lambdas capture the plain Lightroom pointer, so lightroom_ must not be replaced after
    // construction. An event reaches Develop and the filmstrip only while Lightroom runs and only
    // when it was delivered to Lightroom's process; for example, an event for another pid is
    // skipped.
    eventStream_->addDeliveryObserver([lightroom = lightroom_.get()](int pid, const SessionEvent& event, bool) {
        if (lightroom->isRunning() && pid == lightroom->pid()) {
            lightroom->develop().received(event);
            lightroom->filmstrip().received(event);
        }
    });
    eventStream_->addDeliveryObserver([lightroom = lightroom_.get()](int pid, const SessionEvent& event, bool) {
        if (lightroom->isRunning() && pid == lightroom->pid()) {
            lightroom->receivedKey(event);
            lightroom->receivedScroll(event);
        }
    });
    // Opening Lightroom through the workspace starts the simulated Lightroom with its interface.
    session_->setLauncher(SimulatedLightroom::kBundleIdentifier,
                          [lightroom = lightroom_.get()](bool activate) { lightroom->start(activate); });
    // However its process ends, Lightroom's windows and elements go with it.
    session_->setTerminationHandler(SimulatedLightroom::kBundleIdentifier,
                                    [lightroom = lightroom_.get()] { lightroom->processEnded(); });
    systemSettings_ = std::make_unique<SimulatedSystemSettings>(&workspaceNotifications);
    // The text services take the system settings by reference, so these are created just before
    // them.
    text_ = std::make_unique<IcuTextServices>(*systemSettings_);
    screenCapture_ = std::make_unique<SimulatedScreenCapture>(*windowServer_);
    menus_ = std::make_unique<SimulatedMenus>();
    panels_ = std::make_unique<SimulatedPanels>(*windowServer_);
    filePanels_ = std::make_unique<SimulatedFilePanels>();
    pasteboard_ = std::make_unique<SimulatedPasteboard>();
    settingsApp_ = std::make_unique<SimulatedSettingsApp>(*session_, *windowServer_);
}

std::unique_ptr<Platform> SimulatedMac::makePlatform(const PlatformCore& core) {
    // Answers of the simulated services arrive on the platform's main loop.
    screenCapture_->setMainLoop(&core.mainLoop);
    // Until this call Lightroom has not been given a main loop by this class, so makePlatform
    // belongs before any use that depends on one.
    lightroom_->setMainLoop(&core.mainLoop);
    session_->attach(&core.notifications, &core.mainLoop);
    menus_->attach(core.notifications, core.mainLoop);
    // The arguments are positional. The session fills three consecutive places and the menus two,
    // because one object implements several of the platform's interfaces; SimulatedMenus, for
    // instance, is both StatusBar and MenuPresenter.
    return std::unique_ptr<Platform>(new Platform{core, *session_, *session_, *session_, *eventStream_, *inputSources_,
                                                  *accessibility_, *windowServer_, *systemSettings_, *text_,
                                                  *screenCapture_, *menus_, *menus_, *panels_, *filePanels_, *pasteboard_});
}

}  // namespace kestrune
