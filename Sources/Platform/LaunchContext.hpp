#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The Apple event that opened the application, as far as the launch decision reads it.
struct AppleEvent {
    std::string eventClass = "aevt";
    std::string eventID = "oapp";
    // The enumeration code of the property-data parameter ('prdt'), when the event carries one:
    // "lgit" for a login item, "svit" for a service item.
    std::optional<std::string> propertyData;
};

// How the process was started.
struct LaunchContext {
    std::vector<std::string> arguments;
    std::optional<AppleEvent> currentAppleEvent;
    // The system's tool that opens applications ("open -n BUNDLE" starts a new instance). A
    // session without macOS's own tool brings one of its own.
    std::string openTool = "/usr/bin/open";
};

}  // namespace kestrune
