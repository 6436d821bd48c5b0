/*
 * Copies the updater's and the plug-in coordinator's values into a plain snapshot and words the
 * settings card from it. read fills the fields in one pass; the text functions then use those
 * fields alone, so their wording stays the same until a new snapshot is read. The channel wording
 * follows the preferred channel, apart from the installed line, which names the installed one.
 */
#include "Kestrune/Updates/UpdateSettingsSectionModel.hpp"

#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"

namespace kestrune {

UpdateSettingsSectionModel UpdateSettingsSectionModel::read(const KestruneUpdater& updater,
                                                            const PluginUpdateCoordinator& plugins) {
    UpdateSettingsSectionModel model;
    model.configured = updater.configured();
    model.installedVersionText = updater.installedVersionText();
    model.installedChannel = updater.installedChannel();
    model.preferredChannel = updater.preferredChannel;
    model.canChangeChannel = updater.canChangeChannel();
    model.canSwitchChannel = updater.canSwitchChannel();
    model.automaticChecks = updater.automaticChecks;
    model.automaticUpdates = updater.automaticUpdates;
    model.message = updater.message;
    model.manualCheckTitle = updater.manualCheckTitle();
    // The coordinator supplies just this field; when it is empty, the plug-in row is hidden.
    model.pluginMessage = plugins.message();
    return model;
}

std::string UpdateSettingsSectionModel::installedText() const {
    return installedVersionText + " \u00b7 " + (installedChannel == KestruneReleaseChannel::beta ? "beta" : "stable") +
           " build";
}

std::string UpdateSettingsSectionModel::channelDetail() const {
    return preferredChannel == KestruneReleaseChannel::beta ? "Early builds with the newest fixes. They may contain bugs."
                                                            : "Tested releases only. Recommended for everyday work.";
}

std::string UpdateSettingsSectionModel::switchTitle() const {
    return std::string("Switch this Mac to the ") + toString(preferredChannel) + " build now";
}

// Worded for channels that differ: with stable installed and beta preferred it offers the beta, in
// the opposite case the return to stable.
std::string UpdateSettingsSectionModel::switchButtonTitle() const {
    return preferredChannel == KestruneReleaseChannel::beta ? "Install beta version\u2026" : "Return to stable version\u2026";
}

}  // namespace kestrune
