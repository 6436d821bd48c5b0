#pragma once

namespace kestrune {

// The application-wide notification names, posted on the default notification centre with
// no object.
namespace NotificationName {
inline constexpr const char* kestruneSettings = "Kestrune.showSettings";
inline constexpr const char* kestruneStepAside = "Kestrune.stepAside";
inline constexpr const char* kestruneFinishSetup = "Kestrune.finishSetup";
inline constexpr const char* kestruneToggleWidget = "Kestrune.toggleWidget";
inline constexpr const char* kestruneSelectConnection = "Kestrune.selectConnection";
inline constexpr const char* shortcutsPanelDidClose = "Kestrune.shortcutsPanelDidClose";
}  // namespace NotificationName

}  // namespace kestrune
