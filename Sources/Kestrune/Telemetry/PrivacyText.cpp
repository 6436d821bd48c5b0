/*
 * Joins prefix, language and ".txt" into one path below the resource folder and leaves opening it
 * to the workspace.
 */
#include "Kestrune/Telemetry/PrivacyText.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

void PrivacyText::open(const std::string& prefix, const std::string& language) {
    Platform& platform = Platform::current();
    auto folder = platform.mainBundle.resourcesFolder();
    if (!folder) return;
    platform.workspace.open((*folder / (prefix + language + ".txt")).string());
}

}  // namespace kestrune
