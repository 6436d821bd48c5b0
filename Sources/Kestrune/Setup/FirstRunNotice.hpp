#pragma once

#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Where the application's bundle lies.
struct AppInstallLocation {
    enum Value { applications, development, diskImage, translocated, downloads, desktop, other };
    Value value = other;

    AppInstallLocation() = default;
    AppInstallLocation(Value place) : value(place) {}
    operator Value() const { return value; }

    // The place of a bundle path for a home folder; the first rule that matches wins.
    static AppInstallLocation classify(std::string_view path, std::string_view home);
};

// A side notice of setup: a condition that does not block the connection but causes trouble later.
struct FirstRunNotice {
    std::string title;  // also its identity
    std::string detail;  // may hold one "%@" for the argument
    FirstRunAction action = FirstRunAction::showAppInFinder;
    std::optional<std::string> argument;
    bool operator==(const FirstRunNotice&) const = default;

    // The detail with the argument in place of its "%@", taken literally (never as a format).
    std::string detailText() const;

    // The notices for where the application lies, the bundle paths of its other running copies
    // and the Input Monitoring probe's answer (none: not probed yet), in that order. Pure.
    static std::vector<FirstRunNotice> current(AppInstallLocation location, const std::vector<std::string>& otherCopies,
                                               std::optional<bool> listenAccessWorks);
};

}  // namespace kestrune
