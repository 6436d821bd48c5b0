/*
 * Builds the contents of the update window for its five situations, as plain values without
 * widgets. A newer release and an informational one share their title and opening text through
 * newer, and differ in the closing question and the last button. The window turns the button
 * entries into push buttons and hands the clicked one's choice to the waiting reply, if there is
 * one.
 */
#include "Kestrune/Updates/UpdateWindowModel.hpp"

namespace kestrune {
namespace {

// The window of a newer release: its title, and its text with the question that ends it.
UpdateWindowModel newer(UpdateWindowModel::Kind kind, const UpdateFeedItem& item, const std::string& installedVersion,
                        const std::string& question) {
    UpdateWindowModel model;
    model.kind = kind;
    model.title = "A new version of Kestrune is available!";
    // With versions 1.2.0 and 1.1.0 this says that Kestrune 1.2.0 is available and that you have
    // 1.1.0, then asks the question; an empty installed version reads as "an earlier version".
    model.text = "Kestrune " + item.displayVersion + " is now available\u2014you have " +
                 (installedVersion.empty() ? std::string("an earlier version") : installedVersion) + ". " + question;
    return model;
}

}  // namespace

UpdateWindowModel UpdateWindowModel::found(const UpdateFeedItem& item, const std::string& installedVersion) {
    UpdateWindowModel model = newer(Kind::found, item, installedVersion, "Would you like to install it now?");
    model.buttons = {{"Skip This Version", UpdateChoice::skip, false, {}},
                     {"Remind Me Later", UpdateChoice::dismiss, false, {}},
                     {"Install Update", UpdateChoice::install, true, {}}};
    return model;
}

UpdateWindowModel UpdateWindowModel::informational(const UpdateFeedItem& item, const std::string& installedVersion) {
    UpdateWindowModel model =
        newer(Kind::informational, item, installedVersion, "Would you like to learn more about this update on the web?");
    // The last button answers dismiss, like Remind Me Later, because opening the page neither
    // installs nor skips the release. With an empty infoURL no page opens and the button just
    // answers.
    model.buttons = {{"Skip This Version", UpdateChoice::skip, false, {}},
                     {"Remind Me Later", UpdateChoice::dismiss, false, {}},
                     {"Learn More\u2026", UpdateChoice::dismiss, true, item.infoURL}};
    return model;
}

UpdateWindowModel UpdateWindowModel::progress(const UpdateUserDriver::Progress& progress) {
    UpdateWindowModel model;
    model.kind = Kind::progress;
    // The progress text goes into the title; text stays empty, which hides its label.
    model.title = progress.text;
    // Passed on unscaled: the window shows 0.25 as 250 of 1000 steps, and a negative value as an
    // indeterminate bar.
    model.fraction = progress.fraction;
    return model;
}

UpdateWindowModel UpdateWindowModel::upToDate(const std::string& installedVersion) {
    UpdateWindowModel model;
    model.kind = Kind::upToDate;
    model.title = "You\u2019re up to date!";
    model.text = "Kestrune " + installedVersion + " is currently the newest version available.";
    model.buttons = {{"OK", UpdateChoice::dismiss, true, {}}};
    return model;
}

UpdateWindowModel UpdateWindowModel::error(const std::string& message) {
    UpdateWindowModel model;
    model.kind = Kind::error;
    model.title = "Update Error!";
    model.text = message;
    model.buttons = {{"OK", UpdateChoice::dismiss, true, {}}};
    return model;
}

}  // namespace kestrune
