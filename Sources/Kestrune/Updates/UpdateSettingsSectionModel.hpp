/*
 * Holds one snapshot of the updates card and decides from it what the card shows and which
 * controls respond. read builds the snapshot, and the const functions answer from its fields
 * without going back to the updater. Visibility and enabled state are separate answers, so the
 * switch row can show while its button is off.
 */
#pragma once

#include "Kestrune/Updates/KestruneReleaseChannel.hpp"

#include <string>

namespace kestrune {

class KestruneUpdater;
class PluginUpdateCoordinator;

// What the "Updates" card shows, read from the updater and the plug-in update coordinator.
struct UpdateSettingsSectionModel {
    static constexpr const char* kTitle = "Updates";
    static constexpr const char* kSymbol = "arrow.triangle.2.circlepath";

    // Starts false, so a model that read has not filled reports its controls as disabled.
    bool configured = false;
    std::string installedVersionText;
    KestruneReleaseChannel installedChannel = KestruneReleaseChannel::stable;
    KestruneReleaseChannel preferredChannel = KestruneReleaseChannel::stable;
    bool canChangeChannel = false;
    bool canSwitchChannel = false;
    bool automaticChecks = false;
    bool automaticUpdates = false;
    std::string message;
    std::string manualCheckTitle;
    std::string pluginMessage;

    static UpdateSettingsSectionModel read(const KestruneUpdater& updater, const PluginUpdateCoordinator& plugins);

    // "1.0.0 · stable build".
    std::string installedText() const;
    std::string channelDetail() const;
    // Stable installed with beta preferred shows the row; once both are the same there is no other
    // channel to switch to and it hides.
    bool showsSwitchRow() const { return preferredChannel != installedChannel; }
    std::string switchTitle() const;
    std::string switchButtonTitle() const;
    static constexpr const char* kSwitchDetail =
        "Checks only offer newer versions of the chosen channel. This installs its build of the version you have.";
    static constexpr const char* kChecksTitle = "Check for updates automatically";
    static constexpr const char* kChecksDetail = "Checks for updates when Kestrune starts and then every hour while it "
                                                 "is running. Photos and the catalog are not sent.";
    static constexpr const char* kUpdatesTitle = "Update automatically";
    static constexpr const char* kUpdatesDetail = "Downloads and installs updates automatically. If Lightroom is open, "
                                                  "asks for permission to close it first. Later keeps the update "
                                                  "waiting until Lightroom closes.";

    // Enabled states: the group is off without valid update settings.
    bool pickerEnabled() const { return configured && canChangeChannel; }
    bool switchEnabled() const { return configured && canSwitchChannel; }
    bool checksSwitchEnabled() const { return configured; }
    // Needs automatic checks as well: with checks off this switch is disabled, yet
    // automaticUpdates keeps the value that was read.
    bool updatesSwitchEnabled() const { return configured && automaticChecks; }
    bool checkButtonEnabled() const { return configured; }
    bool showsPluginRow() const { return !pluginMessage.empty(); }

    // A field added to the struct joins this comparison by itself, but read must be extended to
    // fill it.
    bool operator==(const UpdateSettingsSectionModel&) const = default;
};

}  // namespace kestrune
