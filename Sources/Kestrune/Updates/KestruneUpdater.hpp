#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"

#include <optional>
#include <string>

namespace kestrune {

// The application's self-update, as the shell starts it and the status menu asks it to check.
//
// Stand-in until updates are built: records its start and the check requests; `canCheck` (a
// manual check can start now) is set by whoever drives it.
class KestruneUpdater final : public ObservableObject {
public:
    static KestruneUpdater& shared();

    PublishedIfChanged<bool> canCheck{*this, true};
    // The update framework's automatic-check switch: present only once the updater configured
    // the framework.
    std::optional<bool> automaticChecks;

    void start() { started_ = true; }
    // Starts a manual check (or reports why it cannot); the shell passes no sender.
    void checkForUpdates(const void* sender) {
        (void)sender;
        ++checkRequests_;
    }

    // The manual download page of the release channel in use. Stand-in: the stable channel's page.
    std::string manualDownloadURL() const { return "https://kestrune.app/"; }

    bool isStarted() const { return started_; }
    int checkRequests() const { return checkRequests_; }

private:
    bool started_ = false;
    int checkRequests_ = 0;
};

}  // namespace kestrune
