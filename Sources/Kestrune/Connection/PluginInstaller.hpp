#pragma once

#include "Kestrune/Connection/InstallError.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Installs the application's Lightroom plug-in from the application's resources into
// Lightroom's Modules folder: through a staging copy beside the destination, never over a
// foreign or newer plug-in, never while Lightroom runs, keeping the replaced plug-in as a
// backup and retiring the maker's earlier plug-in. A plain value; every operation works on the
// file system directly and synchronously, on the main thread.
struct PluginInstaller {
    using Failure = PluginInstallerFailure;

    // "KestrunePlugin.json" at the top of a plug-in folder.
    struct Manifest {
        int schema = 0;
        std::string identifier;
        std::string version;
        std::string minimumLightroom;

        bool operator==(const Manifest&) const = default;
        // The JSON object with the four keys.
        std::string encoded() const;
    };

    static constexpr const char* kManifestFile = "KestrunePlugin.json";
    static constexpr const char* kInfoFile = "Info.lua";
    static constexpr const char* kIdentifier = "com.kestrune.lightroom";
    static constexpr const char* kToolkitLine = "LrToolkitIdentifier = \"com.kestrune.lightroom\"";
    static constexpr const char* kPreviousToolkitLine = "LrToolkitIdentifier = \"com.corvanel.quillmarsh\"";

    std::filesystem::path source;   // the plug-in folder to install
    std::filesystem::path support;  // "Library/Application Support" in the home folder

    // "Kestrune.lrplugin" in the application's resources, installed under the home's support
    // folder. Built anew on every call.
    static PluginInstaller bundled();

    // The files the plug-in to install holds at its top level, in the order they are checked.
    static const std::vector<std::string>& requiredFiles();

    std::filesystem::path exchangeFolder() const;  // "Adobe/Lightroom"
    std::filesystem::path destination() const;     // "Adobe/Lightroom/Modules/Kestrune.lrplugin"
    std::filesystem::path modulesFolder() const;
    std::filesystem::path backupsFolder() const;  // "Kestrune/PluginBackups"
    std::filesystem::path installationRecord() const;  // "Kestrune/PluginInstalledAt"
    std::filesystem::path previousPlugin() const;       // "Adobe/Lightroom/Modules/Quillmarsh.lrplugin"

    // The manifest of a plug-in folder: the read or decoding error unchanged, or invalidBundle
    // when its values fail their checks.
    static Outcome<Manifest> manifest(const std::filesystem::path& folder);

    // Checks the plug-in to install and answers its manifest.
    Outcome<Manifest> validateSource() const;

    // Installs `source`; answers the backup of the plug-in it replaced, none when there was none.
    // `lightroomRunning` is asked before anything is read and again after the staging copy.
    Outcome<std::optional<std::filesystem::path>> install(const std::optional<std::string>& lightroomVersion,
                                                          const std::function<bool()>& lightroomRunning) const;

    // Unix seconds of the last successful installation, or none.
    std::optional<double> installedAt() const;
    // Whether the maker's earlier plug-in is installed; the second form for its folder as
    // `previousPlugin()` names it, for a caller that asks often.
    bool previousPluginPresent() const;
    static bool previousPluginPresentAt(const std::filesystem::path& previousPlugin);
    // Moves the earlier plug-in into the backups folder; false when it is not there or cannot be moved.
    bool retirePrevious() const;
    void recordInstallation(double now) const;

    // The running predicate every caller passes: the workspace lists a running Lightroom.
    static bool lightroomIsRunning();

    // The platform's numeric comparison of version texts: runs of digits by value, every other
    // character by its code, a text that ends first lower. Negative, zero or positive.
    static int compareVersions(std::string_view a, std::string_view b);
    // Whether the text is two to four groups of decimal digits joined by single dots.
    static bool isVersionText(std::string_view text);
};

}  // namespace kestrune
