#include "Kestrune/Connection/ConnectionDiagnostics.hpp"

#include "Kestrune/Connection/FileStamp.hpp"
#include "Kestrune/Connection/PluginFiles.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Bundle.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Unicode.hpp"

#include <mutex>

namespace kestrune {
namespace {

// The first piece of a version text split at spaces, empty pieces dropped.
std::optional<std::string> firstPiece(const std::string& text) {
    auto start = text.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    auto end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The version of a plug-in folder's manifest; a manifest that cannot be read or is refused has none.
std::optional<std::string> manifestVersion(const std::filesystem::path& folder, bool& read) {
    auto manifest = PluginInstaller::manifest(folder);
    if (!manifest) {
        // Bytes that are no manifest stay so; a failed read may succeed next time.
        read = manifest.error().as<FileSystemError>() == nullptr;
        return std::nullopt;
    }
    return manifest.value().version;
}

// What one capture reads, kept between captures. The places derive from the application's
// bundle and the home folder alone and are made again when either moves; each version is read
// again only when its file's stamp changed (FileStamp), so that an unchanged manifest or
// Info.plist costs one status query instead of a read and a parse. Whatever a status cannot tell
// (the running application, the trust, the heartbeat, the correction module's own check) is
// asked on every capture.
struct CaptureInputs {
    std::mutex mutex;
    std::string bundle;
    std::string home;
    std::optional<PluginInstaller> installer;
    std::filesystem::path installedInfo;
    std::filesystem::path installedFolder;
    std::string installedManifest;
    std::string carriedManifest;
    std::filesystem::path exchange;
    StampedAnswer<std::optional<std::string>> installedVersion;
    StampedAnswer<std::optional<std::string>> carriedVersion;
    StampedAnswer<std::optional<std::string>> lightroomVersion;

    void place(Platform& platform) {
        const auto& bundlePath = platform.mainBundle.bundlePath().native();
        const auto& homePath = platform.home.home.native();
        if (installer && bundle == bundlePath && home == homePath) return;
        bundle = bundlePath;
        home = homePath;
        installer = PluginInstaller::bundled();
        installedFolder = installer->destination();
        installedInfo = installedFolder / PluginInstaller::kInfoFile;
        installedManifest = (installedFolder / PluginInstaller::kManifestFile).native();
        carriedManifest = (installer->source / PluginInstaller::kManifestFile).native();
        exchange = installer->exchangeFolder();
    }
};

CaptureInputs& captureInputs() {
    static SharedInstance<CaptureInputs> instance;
    return instance.get([] { return std::make_shared<CaptureInputs>(); });
}

}  // namespace

ConnectionSnapshot ConnectionDiagnostics::capture() {
    Platform& platform = Platform::current();
    ConnectionSnapshot snapshot;
    CaptureInputs& inputs = captureInputs();
    std::lock_guard lock(inputs.mutex);
    inputs.place(platform);

    auto running = platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    RunningApplicationPtr lightroom = running.empty() ? nullptr : running.front();
    snapshot.lightroomRunning = lightroom != nullptr;

    std::optional<std::filesystem::path> location;
    if (lightroom) location = lightroom->bundleURL();
    if (!location) location = platform.workspace.urlForApplication(LightroomClassic::kBundleIdentifier);
    snapshot.lightroomInstalled = location.has_value();
    if (location) {
        // The bundle reads "Contents/Info.plist" below the location.
        std::string info = location->native();
        info += "/Contents/Info.plist";
        snapshot.lightroomVersion = inputs.lightroomVersion.get(info, [&](bool& read) -> std::optional<std::string> {
            auto version = Bundle(*location).infoString("CFBundleShortVersionString");
            // A missing entry cannot be told from a failed read: it is looked for again next time.
            read = version.has_value();
            if (!version) return std::nullopt;
            return firstPiece(*version);
        });
    }

    const PluginInstaller& installer = *inputs.installer;
    snapshot.appVersion = platform.mainBundle.infoString("CFBundleShortVersionString").value_or("development");
    snapshot.pluginInstalled = PluginFiles::exists(inputs.installedInfo);
    snapshot.pluginVersion = inputs.installedVersion.get(
        inputs.installedManifest, [&](bool& read) { return manifestVersion(inputs.installedFolder, read); });
    snapshot.requiredPluginVersion = inputs.carriedVersion.get(
        inputs.carriedManifest, [&](bool& read) { return manifestVersion(installer.source, read); });
    snapshot.accessibilityGranted = platform.accessibility.isProcessTrusted();
    snapshot.heartbeatFresh = snapshot.lightroomRunning && heartbeatFresh(inputs.exchange, platform.clock.now());
    snapshot.correctionModuleReady = UnifiedCorrectionModule::ready(KestruneModuleInstallation{installer});
    return snapshot;
}

bool ConnectionDiagnostics::heartbeatFresh(const std::filesystem::path& exchangeFolder, double now) {
    // Without a state record of the last 5 s the others cannot make the plug-in answer.
    HeartbeatRecords records;
    records.readState(exchangeFolder);
    if (!records.heartbeat || !HeartbeatRecords::heartbeatCurrent(*records.heartbeat, now)) return false;
    records.readGeneration(exchangeFolder);
    records.readModule(exchangeFolder);
    return records.freshAt(now);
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
    auto state = LightroomPlugin::readRecordIn(exchangeFolder, LightroomPlugin::kStateFile);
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
    moduleText = LightroomPlugin::readRecordIn(exchangeFolder, LightroomPlugin::kModuleFile);
    moduleWrittenAt = generation && moduleText ? DevelopModuleSnapshot::writtenAt(*moduleText, *generation) : std::nullopt;
}

bool HeartbeatRecords::heartbeatCurrent(double heartbeat, double now) {
    const double age = now - heartbeat;
    return age >= -2.0 && age < 5.0;
}

bool HeartbeatRecords::freshAt(double now) const {
    if (!heartbeat || !heartbeatCurrent(*heartbeat, now)) return false;
    return moduleWrittenAt && DevelopModuleSnapshot::isCurrent(*moduleWrittenAt, now);
}

}  // namespace kestrune
