#include "Kestrune/Connection/ConnectionDiagnostics.hpp"

#include "Kestrune/Connection/PluginFiles.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Bundle.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

namespace kestrune {
namespace {

// The first piece of a version text split at spaces, empty pieces dropped.
std::optional<std::string> firstPiece(const std::string& text) {
    auto start = text.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    auto end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<std::string> manifestVersion(const std::filesystem::path& folder) {
    auto manifest = PluginInstaller::manifest(folder);
    if (!manifest) return std::nullopt;
    return manifest.value().version;
}

}  // namespace

ConnectionSnapshot ConnectionDiagnostics::capture() {
    Platform& platform = Platform::current();
    ConnectionSnapshot snapshot;

    auto running = platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    RunningApplicationPtr lightroom = running.empty() ? nullptr : running.front();
    snapshot.lightroomRunning = lightroom != nullptr;

    std::optional<std::filesystem::path> location;
    if (lightroom) location = lightroom->bundleURL();
    if (!location) location = platform.workspace.urlForApplication(LightroomClassic::kBundleIdentifier);
    snapshot.lightroomInstalled = location.has_value();
    if (location) {
        if (auto version = Bundle(*location).infoString("CFBundleShortVersionString")) {
            snapshot.lightroomVersion = firstPiece(*version);
        }
    }

    const PluginInstaller installer = PluginInstaller::bundled();
    snapshot.appVersion = platform.mainBundle.infoString("CFBundleShortVersionString").value_or("development");
    snapshot.pluginInstalled = PluginFiles::exists(installer.destination() / PluginInstaller::kInfoFile);
    snapshot.pluginVersion = manifestVersion(installer.destination());
    snapshot.requiredPluginVersion = manifestVersion(installer.source);
    snapshot.accessibilityGranted = platform.accessibility.isProcessTrusted();
    snapshot.heartbeatFresh =
        snapshot.lightroomRunning && heartbeatFresh(installer.exchangeFolder(), platform.clock.now());
    snapshot.correctionModuleReady = UnifiedCorrectionModule::ready(KestruneModuleInstallation{installer});
    return snapshot;
}

bool ConnectionDiagnostics::heartbeatFresh(const std::filesystem::path& exchangeFolder, double now) {
    return HeartbeatRecords::read(exchangeFolder).freshAt(now);
}

HeartbeatRecords HeartbeatRecords::read(const std::filesystem::path& exchangeFolder) {
    HeartbeatRecords records;
    records.readState(exchangeFolder);
    records.readGeneration(exchangeFolder);
    records.readModule(exchangeFolder);
    return records;
}

void HeartbeatRecords::readState(const std::filesystem::path& exchangeFolder) {
    heartbeat.reset();
    auto state = LightroomPlugin::readRecord(exchangeFolder / LightroomPlugin::kStateFile);
    if (!state) return;
    auto lines = Unicode::splitAtLineFeeds(*state);
    if (lines.size() < 8 || lines[0] != "v1") return;
    heartbeat = Unicode::parseDecimal(lines[1]);
}

void HeartbeatRecords::readGeneration(const std::filesystem::path& exchangeFolder) {
    generation = LightroomDevelopModule::generation(exchangeFolder);
    moduleWrittenAt = generation && moduleText ? DevelopModuleSnapshot::writtenAt(*moduleText, *generation) : std::nullopt;
}

void HeartbeatRecords::readModule(const std::filesystem::path& exchangeFolder) {
    moduleText = LightroomPlugin::readRecord(exchangeFolder / LightroomPlugin::kModuleFile);
    moduleWrittenAt = generation && moduleText ? DevelopModuleSnapshot::writtenAt(*moduleText, *generation) : std::nullopt;
}

bool HeartbeatRecords::freshAt(double now) const {
    if (!heartbeat) return false;
    double age = now - *heartbeat;
    if (!(age >= -2.0 && age < 5.0)) return false;
    return moduleWrittenAt && DevelopModuleSnapshot::isCurrent(*moduleWrittenAt, now);
}

}  // namespace kestrune
