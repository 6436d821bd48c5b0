#include "Simulator/SimulatedLightroom.hpp"

#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"

namespace kestrune {

SimulatedLightroom::SimulatedLightroom(SimulatedSession& session) : session_(session) {}

std::filesystem::path SimulatedLightroom::bundlePath() const {
    return session_.applicationsFolder() / "Adobe Lightroom Classic" / "Adobe Lightroom Classic.app";
}

void SimulatedLightroom::install(const std::string& version) {
    auto contents = bundlePath() / "Contents";
    Files::createDirectory(contents / "Resources");
    PlistValue::Dictionary info{
        {"CFBundleIdentifier", kBundleIdentifier},
        {"CFBundleName", "Adobe Lightroom Classic"},
        {"CFBundleShortVersionString", version},
        {"CFBundleExecutable", "Adobe Lightroom Classic"},
    };
    Files::writeAtomically(contents / "Info.plist", PlistValue(info).toXml());
    session_.installApplication(kBundleIdentifier, bundlePath());
}

void SimulatedLightroom::uninstall() {
    session_.uninstallApplication(kBundleIdentifier);
    std::error_code error;
    std::filesystem::remove_all(bundlePath(), error);
}

bool SimulatedLightroom::isInstalled() const { return session_.urlForApplication(kBundleIdentifier).has_value(); }

SimulatedApplicationPtr SimulatedLightroom::start(bool activate) {
    if (auto running = session_.findRunning(kBundleIdentifier)) {
        if (activate) session_.activateApplication(running);
        return running;
    }
    return session_.launchApplication(std::string(kBundleIdentifier), "Adobe Lightroom Classic", activate);
}

void SimulatedLightroom::quit() {
    if (auto running = session_.findRunning(kBundleIdentifier)) session_.terminateApplication(running);
}

void SimulatedLightroom::bringForward() {
    if (auto running = session_.findRunning(kBundleIdentifier)) session_.activateApplication(running);
}

bool SimulatedLightroom::isRunning() const { return session_.findRunning(kBundleIdentifier) != nullptr; }

SimulatedApplicationPtr SimulatedLightroom::application() const { return session_.findRunning(kBundleIdentifier); }

}  // namespace kestrune
