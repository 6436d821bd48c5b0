#pragma once

#include "Kestrune/Connection/CorrectionModuleInstaller.hpp"
#include "Kestrune/Connection/InstallError.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The installation whose plug-in carries the correction module.
struct KestruneModuleInstallation {
    PluginInstaller main;
};

// The correction module inside the plug-in ("Correction" subfolder): its validation by digests,
// whether the installed plug-in carries exactly it, and the retirement of the legacy correction
// module "Quorvale.lrplugin" — recognised by the digests of accepted releases, archived and
// verified before it is removed. Every installation runs validate, preflightLegacy,
// PluginInstaller::install and retireLegacy in this order (see PluginInstallation).
struct UnifiedCorrectionModule {
    using Failure = CorrectionModuleFailure;
    using Inventory = CorrectionModuleInstaller::Inventory;

    static constexpr const char* kFolder = "Correction";
    static constexpr const char* kModuleManifest = "Module.json";
    static constexpr const char* kLegacyAdapters = "LegacyAdapters.json";
    static constexpr const char* kLegacyName = "Quorvale.lrplugin";

    // The files of the correction module; its folder holds exactly these and nothing else.
    static const std::vector<std::string>& files();

    static std::filesystem::path legacyModule(const KestruneModuleInstallation& installation);

    // The module in the resources is complete and sound.
    static Outcome<void> validate(const KestruneModuleInstallation& installation);
    // The inventories of the accepted legacy releases, from "Correction/LegacyAdapters.json".
    static Outcome<std::vector<Inventory>> acceptedLegacy(const KestruneModuleInstallation& installation);
    // The installed plug-in carries exactly the module in the resources and no legacy module is left.
    static bool ready(const KestruneModuleInstallation& installation);
    // The installed plug-in is the one in the resources: the same version text, the same
    // "Info.lua" and the same correction module. (ready() is this, a valid module in the
    // resources and no legacy module.)
    static bool installedCopyMatches(const KestruneModuleInstallation& installation);
    // The legacy module is exactly one of the accepted releases.
    static Outcome<void> validateLegacy(const KestruneModuleInstallation& installation);
    // Before installing: a legacy module that is there (or a link in its place) must be accepted.
    static Outcome<void> preflightLegacy(const KestruneModuleInstallation& installation);
    // Archives, verifies and removes an accepted legacy module; answers the archive, none when
    // there was no legacy module.
    static Outcome<std::optional<std::filesystem::path>> retireLegacy(const KestruneModuleInstallation& installation,
                                                                      const std::function<bool()>& lightroomRunning);
    // One run of the platform's archive tool.
    static Outcome<void> ditto(const std::vector<std::string>& arguments);
};

}  // namespace kestrune
