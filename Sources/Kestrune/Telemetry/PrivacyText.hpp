#pragma once

#include <string>

namespace kestrune {

// The privacy texts in the application's resources, "Privacy/<name>-<language>.txt".
struct PrivacyText {
    static constexpr const char* kAnalyticsPrefix = "Privacy/Analytics-";
    static constexpr const char* kTelemetryPrefix = "Privacy/Telemetry-";

    // Asks the workspace to open the text in the user's default application. Without a resource
    // folder nothing happens; a missing text simply does not open (there is no fallback language).
    static void open(const std::string& prefix, const std::string& language);
};

}  // namespace kestrune
