/*
 * Changes the simulated preferences and tells listeners, but only when a value differs from the
 * stored one. Each setter stores before it calls the change handler, so the handler reads the new
 * value; motion, accent and font then also post on the workspace's centre.
 */
#include "Simulator/SimulatedSystemSettings.hpp"

namespace kestrune {

void SimulatedSystemSettings::setLocaleIdentifier(std::string identifier) {
    // Setting en_US on a fresh object therefore notifies nobody.
    if (identifier == locale_) return;
    locale_ = std::move(identifier);
    changed();
}

void SimulatedSystemSettings::setTimeZoneIdentifier(std::string identifier) {
    if (identifier == timeZone_) return;
    timeZone_ = std::move(identifier);
    changed();
}

void SimulatedSystemSettings::setReduceMotion(bool on) {
    if (on == reduceMotion_) return;
    reduceMotion_ = on;
    changed();
    displayChanged();
}

void SimulatedSystemSettings::setDarkAppearance(bool on) {
    if (on == dark_) return;
    dark_ = on;
    changed();
}

void SimulatedSystemSettings::setAccentColor(Color colour) {
    if (colour == accent_) return;
    accent_ = colour;
    changed();
    displayChanged();
}

void SimulatedSystemSettings::setSystemFontFamily(std::string family) {
    if (family == fontFamily_) return;
    fontFamily_ = std::move(family);
    changed();
    displayChanged();
}

void SimulatedSystemSettings::displayChanged() {
    // The centre is optional: with the constructor's default of null, only the change handler
    // hears of it.
    if (workspaceNotifications_) workspaceNotifications_->post(kAccessibilityDisplayOptionsDidChange);
}

void SimulatedSystemSettings::changed() {
    if (handler_) handler_();
}

}  // namespace kestrune
