/*
 * Chains the correction module's checks, the installer and the retirement of the legacy module,
 * handing on the first error. Both checks come before the install, so their refusal leaves the
 * installed plug-in as it was. The result gathers the two paths that the later steps report.
 */
#include "Kestrune/Connection/PluginInstallation.hpp"

#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"

namespace kestrune {

Outcome<PluginInstallation::Result> PluginInstallation::run(const PluginInstaller& installer,
                                                            const std::optional<std::string>& lightroomVersion,
                                                            const std::function<bool()>& lightroomRunning) {
    const KestruneModuleInstallation installation{installer};
    if (auto validated = UnifiedCorrectionModule::validate(installation); !validated) return validated.error();
    if (auto preflight = UnifiedCorrectionModule::preflightLegacy(installation); !preflight) return preflight.error();
    Result result;
    auto installed = installer.install(lightroomVersion, lightroomRunning);
    if (!installed) return installed.error();
    result.backup = installed.value();
    // The new plug-in is already in place here and stays there if this step fails.
    auto retired = UnifiedCorrectionModule::retireLegacy(installation, lightroomRunning);
    if (!retired) return retired.error();
    result.legacyArchive = retired.value();
    return result;
}

}  // namespace kestrune
