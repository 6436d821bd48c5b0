#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "Kestrune/Connection/InstallError.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Platform/NotificationCenter.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// Brings the installed plug-in up to date with the one in the resources as soon as Lightroom
// is not running, and installs a same-version plug-in again when its correction module differs
// or a legacy module is left. It never installs where no plug-in is installed and never
// replaces a newer one. Reconciles at start and after every termination of any application;
// `message` says how the last reconciliation ended. Main thread only.
class PluginUpdateCoordinator final : public ObservableObject,
                                      public std::enable_shared_from_this<PluginUpdateCoordinator> {
public:
    static constexpr const char* kNewerInstalled = "A newer plug-in is installed. Downgrade canceled.";
    static constexpr const char* kWaitsForLightroom = "The plug-in will update after Lightroom closes.";
    static constexpr const char* kInstallManually = "Install the plug-in under General \u2192 Lightroom plug-in.";
    static constexpr const char* kUpdated = "Plug-in updated. The previous version was backed up.";

    static PluginUpdateCoordinator& shared();
    PluginUpdateCoordinator();

    // The outcome of the last reconciliation; empty when there is nothing to say. Every
    // reconciliation announces it, also when it is unchanged.
    const std::string& message() const { return message_; }
    bool isStarted() const { return started_; }

    // Once: observes application terminations (any application) and reconciles at once.
    void start();
    // Reconciles with a fresh connection snapshot's Lightroom version and the running predicate.
    void reconcile();
    void reconcile(const std::optional<std::string>& lightroomVersion, const std::function<bool()>& lightroomRunning);

    PluginInstaller installer;

private:
    enum class Step { validate, preflight, install, retire };
    struct Failed {
        Step step;
        InstallError error;
    };
    // Runs the installation steps in order; `install` false leaves the installed copy alone.
    std::optional<Failed> runSteps(const std::optional<std::string>& lightroomVersion,
                                   const std::function<bool()>& lightroomRunning, bool install);
    // What a retirement of the legacy module depends on: the installed, the carried and the
    // legacy module's digests.
    std::string retirementState() const;
    void finish(const std::optional<Failed>& failed, const std::string& successMessage);
    void setMessage(std::string message);

    std::string message_;
    ObserverHandle observer_;
    bool started_ = false;
    // A retirement that failed, and the state it failed in: it is not tried again until that
    // state changes.
    struct FailedRetirement {
        std::string state;
        std::string message;
    };
    std::optional<FailedRetirement> failedRetirement_;
};

}  // namespace kestrune
