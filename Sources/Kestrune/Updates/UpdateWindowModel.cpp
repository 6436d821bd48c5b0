#include "Kestrune/Updates/UpdateWindowModel.hpp"

namespace kestrune {

UpdateWindowModel UpdateWindowModel::found(const UpdateFeedItem& item, const std::string& installedVersion) {
    UpdateWindowModel model;
    model.kind = Kind::found;
    model.title = "A new version of Kestrune is available!";
    model.text = "Kestrune " + item.displayVersion + " is now available\u2014you have " +
                 (installedVersion.empty() ? std::string("an earlier version") : installedVersion) +
                 ". Would you like to install it now?";
    model.buttons = {{"Skip This Version", UpdateChoice::skip, false},
                     {"Remind Me Later", UpdateChoice::dismiss, false},
                     {"Install Update", UpdateChoice::install, true}};
    return model;
}

UpdateWindowModel UpdateWindowModel::progress(const UpdateUserDriver::Progress& progress) {
    UpdateWindowModel model;
    model.kind = Kind::progress;
    model.title = progress.text;
    model.fraction = progress.fraction;
    return model;
}

UpdateWindowModel UpdateWindowModel::upToDate(const std::string& installedVersion) {
    UpdateWindowModel model;
    model.kind = Kind::upToDate;
    model.title = "You\u2019re up to date!";
    model.text = "Kestrune " + installedVersion + " is currently the newest version available.";
    model.buttons = {{"OK", UpdateChoice::dismiss, true}};
    return model;
}

UpdateWindowModel UpdateWindowModel::error(const std::string& message) {
    UpdateWindowModel model;
    model.kind = Kind::error;
    model.title = "Update Error!";
    model.text = message;
    model.buttons = {{"OK", UpdateChoice::dismiss, true}};
    return model;
}

}  // namespace kestrune
