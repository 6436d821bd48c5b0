/*
 * Checks that the process has the Accessibility permission and that Lightroom runs, then lets a
 * driver work on the first running instance. Only the process identifier crosses to the background
 * queue, where the application's element is created and handed to the driver through two
 * callbacks, one for the menu bar and one for the windows. The result travels back through the
 * main loop, so the completion never runs on the background queue.
 */
#include "Kestrune/Connection/LightroomPluginEnabler.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

void LightroomPluginEnabler::run(std::function<void(PluginManagerDriver::Result)> completion) {
    Platform& platform = Platform::current();
    auto running = LightroomClassic::runningApplications();
    if (!platform.accessibility.isProcessTrusted() || running.empty()) {
        completion(PluginManagerDriver::Result::managerNotOpened());
        return;
    }
    auto lightroom = running.front();
    lightroom->activate(true);
    const int pid = lightroom->processIdentifier();
    platform.queues.global().async([pid, completion = std::move(completion)]() mutable {
        Platform& platform = Platform::current();
        auto application = std::make_shared<AXElementNode>(platform.accessibilityElements.createApplication(pid));
        PluginManagerDriver driver{kPluginName, PluginManagerDriver::defaultSleep(), 20, 0.25};
        auto result = driver.run(
            [application]() -> AXNodePtr {
                // Read afresh on every call; a failed read or a value that is not an element
                // becomes null.
                auto read = copyAttribute(*application->element, AXAttribute::menuBar);
                if (!read.ok() || !read.value.isElement()) return nullptr;
                return std::make_shared<AXElementNode>(read.value.element());
            },
            [application] {
                std::vector<AXNodePtr> windows;
                for (const auto& child : application->children()) {
                    if (child->role() == AXRole::window) windows.push_back(child);
                }
                return windows;
            });
        platform.mainLoop.async([completion = std::move(completion), result] { completion(result); });
    });
}

}  // namespace kestrune
