#pragma once

#include "Kestrune/Connection/PluginManagerDriver.hpp"

#include <filesystem>
#include <functional>

namespace kestrune {

// The system operations of first-run setup, as a record of functions so that setup runs without
// the system in tests. `live()` binds them to the current platform.
//
// Stand-in until setup is built: the operations the shell and the connection pages use.
struct FirstRunEnvironment {
    // The current time (wall clock, Unix seconds).
    std::function<double()> now;
    // Asks Lightroom to quit.
    std::function<void()> quitLightroom;
    // Enables the plug-in through Lightroom's Plug-in Manager; the completion gets the driver's result.
    std::function<void(std::function<void(PluginManagerDriver::Result)>)> enablePlugin;
    // The installed plug-in bundle when it exists, else Lightroom's Modules folder.
    std::function<std::filesystem::path()> pluginFolder;
    // Shows a file or folder selected in a file viewer window.
    std::function<void(const std::filesystem::path&)> reveal;

    static FirstRunEnvironment live();
};

}  // namespace kestrune
