#pragma once

#include "Kestrune/Connection/PluginManagerDriver.hpp"

#include <functional>

namespace kestrune {

// Runs the Plug-in Manager driver against the running Lightroom on a background queue and
// hands its result back on the main thread.
struct LightroomPluginEnabler {
    static constexpr const char* kPluginName = "Kestrune";

    // Called on the main thread. Without the Accessibility permission or a running Lightroom the
    // completion runs at once, before this returns, with managerNotOpened; otherwise Lightroom
    // comes to the front and the completion runs later on the main thread.
    static void run(std::function<void(PluginManagerDriver::Result)> completion);
};

}  // namespace kestrune
