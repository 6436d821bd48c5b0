/*
 * Decides whether the installed plug-in must be brought up to date and carries that out when
 * Lightroom is not running. start() ties reconcile() to application terminations; reconcile()
 * compares the installed with the carried version and either sets a message or calls runSteps(),
 * whose first failure, if there is one, finish() turns into the message. failedRetirement_ lasts
 * from one reconciliation to the next and keeps a failed removal of the legacy module from being
 * repeated while the digests behind it stay the same.
 */
#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/CorrectionModuleInstaller.hpp"
#include "Kestrune/Connection/PluginFiles.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Workspace.hpp"

namespace kestrune {
namespace {

std::string describe(const std::optional<CorrectionModuleInstaller::Inventory>& inventory) {
    // The dash keeps an inventory that could not be made apart from an empty one, which gives an
    // empty text. One file "a.lua" with the digest "12" gives "a.lua=12;".
    if (!inventory) return "-";
    std::string text;
    for (const auto& [path, digest] : *inventory) text += path + "=" + digest + ";";
    return text;
}

}  // namespace

PluginUpdateCoordinator& PluginUpdateCoordinator::shared() {
    static SharedInstance<PluginUpdateCoordinator> instance;
    // The instance has to be owned by a shared_ptr: start() uses weak_from_this(), which is empty
    // otherwise, and the observer would then do nothing.
    return instance.get([] { return std::make_shared<PluginUpdateCoordinator>(); });
}

PluginUpdateCoordinator::PluginUpdateCoordinator() : installer(PluginInstaller::bundled()) {}

void PluginUpdateCoordinator::start() {
    if (started_) return;
    started_ = true;
    // The callback holds only a weak pointer, so the registration does not keep the coordinator
    // alive.
    std::weak_ptr<PluginUpdateCoordinator> weak = weak_from_this();
    observer_ = Platform::current().workspaceNotifications.addObserver(
        kWorkspaceDidTerminateApplication, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            if (auto coordinator = weak.lock()) coordinator->reconcile();
        });
    // The installed copy may be out of date already, so the first check does not wait for an
    // application to end.
    reconcile();
}

void PluginUpdateCoordinator::reconcile() {
    auto snapshot = ConnectionDiagnostics::capture();
    // The predicate itself is passed on and not its answer, because the later steps ask again just
    // before they change files.
    reconcile(snapshot.lightroomVersion, &PluginInstaller::lightroomIsRunning);
}

void PluginUpdateCoordinator::reconcile(const std::optional<std::string>& lightroomVersion,
                                        const std::function<bool()>& lightroomRunning) {
    auto carried = installer.validateSource();
    if (!carried) {
        setMessage(carried.error().description());
        return;
    }
    const bool installedExists = PluginFiles::exists(installer.destination());
    auto installedManifest = PluginInstaller::manifest(installer.destination());
    // This answer serves only the branch for an older installed version; the equal-version branch
    // asks anew.
    const bool ranAtStart = lightroomRunning();
    if (!installedExists) {
        setMessage("");
        return;
    }
    // Something is installed but its version cannot be read, so there is nothing to compare and
    // the plug-in is left alone.
    if (!installedManifest) {
        setMessage(kInstallManually);
        return;
    }
    const KestruneModuleInstallation installation{installer};
    // The installed version comes first: above zero means that it is newer than the carried one,
    // below zero that it is older and falls through to the update at the end.
    int order = PluginInstaller::compareVersions(installedManifest.value().version, carried.value().version);
    if (order == 0) {
        setMessage("");
        if (UnifiedCorrectionModule::ready(installation)) {
            failedRetirement_.reset();
            return;
        }
        if (lightroomRunning()) {
            setMessage(kWaitsForLightroom);
            return;
        }
        if (!lightroomVersion) {
            setMessage(kInstallManually);
            return;
        }
        if (UnifiedCorrectionModule::ready(installation)) return;
        // When the installed copy is already the carried one, only the legacy module is left:
        // retire it without installing the same plug-in again, and do not repeat a retirement
        // that failed until something it depends on has changed.
        const bool onlyRetirementLeft = UnifiedCorrectionModule::installedCopyMatches(installation);
        // The state is worked out only when a failure is remembered, since it takes three
        // inventories.
        if (onlyRetirementLeft && failedRetirement_ && failedRetirement_->state == retirementState()) {
            setMessage(failedRetirement_->message);
            return;
        }
        // Success clears the message here instead of announcing an update, because the version
        // number has not changed.
        finish(runSteps(std::nullopt, lightroomRunning, !onlyRetirementLeft), "");
        return;
    }
    if (order > 0) {
        setMessage(kNewerInstalled);
        return;
    }
    if (ranAtStart) {
        setMessage(kWaitsForLightroom);
        return;
    }
    if (!lightroomVersion) {
        setMessage(kInstallManually);
        return;
    }
    finish(runSteps(lightroomVersion, lightroomRunning, true), kUpdated);
}

std::optional<PluginUpdateCoordinator::Failed> PluginUpdateCoordinator::runSteps(
    const std::optional<std::string>& lightroomVersion, const std::function<bool()>& lightroomRunning, bool install) {
    const KestruneModuleInstallation installation{installer};
    // Both checks come before the installation, so an incomplete source or an unrecognised legacy
    // module ends the run with the installed copy untouched.
    if (auto validated = UnifiedCorrectionModule::validate(installation); !validated) {
        return Failed{Step::validate, validated.error()};
    }
    if (auto preflight = UnifiedCorrectionModule::preflightLegacy(installation); !preflight) {
        return Failed{Step::preflight, preflight.error()};
    }
    if (install) {
        if (auto installed = installer.install(lightroomVersion, lightroomRunning); !installed) {
            return Failed{Step::install, installed.error()};
        }
    }
    // The legacy module goes last, once the new copy is in place. If this fails, the new copy
    // stays; the next reconciliation then finds equal versions and a matching copy, and has only
    // the retirement left.
    if (auto retired = UnifiedCorrectionModule::retireLegacy(installation, lightroomRunning); !retired) {
        return Failed{Step::retire, retired.error()};
    }
    return std::nullopt;
}

void PluginUpdateCoordinator::finish(const std::optional<Failed>& failed, const std::string& successMessage) {
    if (!failed) {
        failedRetirement_.reset();
        setMessage(successMessage);
        return;
    }
    std::string text = failed->error.description();
    // A retirement that could not be made is remembered with the state it met, unless Lightroom
    // merely ran (that ends by itself, and the next reconciliation tries again).
    if (failed->step == Step::retire && failed->error != InstallError(PluginInstallerFailure::lightroomRunning)) {
        // The state is taken after the attempt and so includes a copy installed in the same run;
        // the next reconciliation compares against the same digests.
        failedRetirement_ = FailedRetirement{retirementState(), text};
    }
    setMessage(std::move(text));
}

// The three descriptions are joined with "|", so a changed digest in one of the folders changes
// the text and permits another attempt.
std::string PluginUpdateCoordinator::retirementState() const {
    const KestruneModuleInstallation installation{installer};
    return describe(CorrectionModuleInstaller::inventory(installer.destination())) + "|" +
           describe(CorrectionModuleInstaller::inventory(installer.source)) + "|" +
           describe(CorrectionModuleInstaller::inventory(UnifiedCorrectionModule::legacyModule(installation)));
}

void PluginUpdateCoordinator::setMessage(std::string message) {
    // The announcement precedes the assignment, so an observer that reads message() while being
    // notified still gets the previous text.
    objectWillChange().send();
    message_ = std::move(message);
}

}  // namespace kestrune
