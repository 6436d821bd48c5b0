#pragma once

#include "Kestrune/Connection/InstallError.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// One installation of the plug-in as every caller makes it: validate the correction module,
// check for a legacy module, install, retire the legacy module — in this order on the main
// thread, stopping at the first failure.
struct PluginInstallation {
    struct Result {
        std::optional<std::filesystem::path> backup;         // the replaced plug-in
        std::optional<std::filesystem::path> legacyArchive;  // the retired legacy module
    };

    static Outcome<Result> run(const PluginInstaller& installer, const std::optional<std::string>& lightroomVersion,
                               const std::function<bool()>& lightroomRunning);
};

}  // namespace kestrune
