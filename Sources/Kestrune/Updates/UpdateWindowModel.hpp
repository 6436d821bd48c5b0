#pragma once

#include "Platform/UpdateFramework.hpp"

#include <string>
#include <vector>

namespace kestrune {

// What the update framework's window shows: the found update with its three answers, an
// informational release with its web page, the progress of a download or install, the answer
// that no update was found, or an error.
struct UpdateWindowModel {
    enum class Kind { found, informational, progress, upToDate, error };
    struct Button {
        std::string title;
        UpdateChoice choice = UpdateChoice::dismiss;  // what the found-update window answers with it
        bool isDefault = false;
        std::string opens;  // a web page the button opens before it answers
        bool operator==(const Button&) const = default;
    };

    Kind kind = Kind::progress;
    std::string windowTitle = "Software Update";
    std::string title;
    std::string text;
    double fraction = -1;  // progress only; below 0: indeterminate
    std::vector<Button> buttons;

    static UpdateWindowModel found(const UpdateFeedItem& item, const std::string& installedVersion);
    static UpdateWindowModel informational(const UpdateFeedItem& item, const std::string& installedVersion);
    static UpdateWindowModel progress(const UpdateUserDriver::Progress& progress);
    static UpdateWindowModel upToDate(const std::string& installedVersion);
    static UpdateWindowModel error(const std::string& message);

    bool operator==(const UpdateWindowModel&) const = default;
};

}  // namespace kestrune
