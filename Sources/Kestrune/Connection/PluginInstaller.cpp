/*
 * Validates a plug-in folder, compares it with what is installed and swaps it in by renames. The
 * install first settles every refusal it can by reading alone, then copies the source to a staging
 * folder, moves the old plug-in to the backups and renames the staging copy to the destination.
 * Manifests supply the versions for the comparisons, and a toolkit line in the info file tells
 * whose plug-in a folder holds. The earlier plug-in is retired and the time recorded only after
 * the final rename succeeded.
 */
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"

#include "Kestrune/Connection/PluginFiles.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// A manifest is four short values.
constexpr std::uintmax_t kMaximumManifestSize = 64 * 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Removes the staging folder when the installation ends, whatever the outcome.
class StagingFolder {
public:
    explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
    ~StagingFolder() { PluginFiles::removeQuietly(path_); }
    // A copy would remove the folder when it is destroyed, while the original still needs it.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Turns the manifest's bytes into its four fields. Keys other than these four are ignored, and the
// values are not judged here; manifest() does that.
Outcome<PluginInstaller::Manifest> decodeManifest(const std::string& bytes) {
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return DecodingError{"the manifest is not JSON"};
    if (!json.is_object()) return DecodingError{"the manifest is not an object"};
    PluginInstaller::Manifest manifest;
    auto schema = json.find("schema");
    if (schema == json.end()) return DecodingError{"no schema"};
    // The unsigned test must come first, because is_number_integer is true for unsigned numbers
    // too. The parser stores non-negative integers as unsigned, so the next branch sees negative
    // ones and checks just the lower bound.
    if (schema->is_number_unsigned()) {
        auto value = schema->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT32_MAX)) return DecodingError{"schema out of range"};
        manifest.schema = static_cast<int>(value);
    } else if (schema->is_number_integer()) {
        auto value = schema->get<std::int64_t>();
        if (value < INT32_MIN) return DecodingError{"schema out of range"};
        manifest.schema = static_cast<int>(value);
    } else if (schema->is_number_float()) {
        double value = schema->get<double>();
        // A whole number written as a fraction passes: 1.0 becomes 1, while 1.5 is refused. The
        // range check must precede the cast, which is undefined for a value that does not fit an
        // int.
        if (std::trunc(value) != value || std::fabs(value) > INT32_MAX) return DecodingError{"schema is not an integer"};
        manifest.schema = static_cast<int>(value);
    } else {
        return DecodingError{"schema is not a number"};
    }
    for (auto [key, field] : {std::pair{"identifier", &manifest.identifier}, std::pair{"version", &manifest.version},
                              std::pair{"minimumLightroom", &manifest.minimumLightroom}}) {
        auto found = json.find(key);
        if (found == json.end()) return DecodingError{std::string("no ") + key};
        if (!found->is_string()) return DecodingError{std::string(key) + " is not a string"};
        *field = found->get<std::string>();
    }
    return manifest;
}

std::string newUuid() { return Uuid::random().string(); }

}  // namespace

std::string PluginInstaller::Manifest::encoded() const {
    nlohmann::json json{
        {"schema", schema}, {"identifier", identifier}, {"version", version}, {"minimumLightroom", minimumLightroom}};
    return json.dump();
}

PluginInstaller PluginInstaller::bundled() {
    auto& platform = Platform::current();
    return PluginInstaller{platform.mainBundle.resourcesPath() / "Kestrune.lrplugin",
                           platform.home.library() / "Application Support"};
}

const std::vector<std::string>& PluginInstaller::requiredFiles() {
    static const std::vector<std::string> files{
        "KestrunePlugin.json", "Info.lua",          "Metadata.lua",        "Settings.lua",
        "QuickSync.lua",       "BackgroundEditing.lua", "DevelopSyncRegistry.lua", "SyncBlocks.lua",
        "TrackedEdits.lua",    "TrackedEditsCore.lua",  "RelativeAdjust.lua",  "Localization.lua",
        "AutoExposure.lua",    "UpdateAISettings.lua",  "SaveSettings.lua",    "AnalyticsSyncResult.lua",
        "RestoreSettings.lua", "Upright.lua",           "UprightAuto.lua",     "UprightOff.lua",
        "CloseAdjust.lua",     "GotoPhoto.lua"};
    return files;
}

fs::path PluginInstaller::exchangeFolder() const { return support / "Adobe" / "Lightroom"; }
fs::path PluginInstaller::modulesFolder() const { return exchangeFolder() / "Modules"; }
fs::path PluginInstaller::destination() const { return modulesFolder() / "Kestrune.lrplugin"; }
fs::path PluginInstaller::backupsFolder() const { return support / "Kestrune" / "PluginBackups"; }
fs::path PluginInstaller::installationRecord() const { return support / "Kestrune" / "PluginInstalledAt"; }
fs::path PluginInstaller::previousPlugin() const { return modulesFolder() / "Quillmarsh.lrplugin"; }

bool PluginInstaller::lightroomIsRunning() { return LightroomClassic::isRunning(); }

Outcome<PluginInstaller::Manifest> PluginInstaller::manifest(const fs::path& folder) {
    auto bytes = PluginFiles::read(folder / kManifestFile, kMaximumManifestSize);
    if (!bytes) return bytes.error();
    auto decoded = decodeManifest(bytes.value());
    if (!decoded) return decoded;
    const Manifest& m = decoded.value();
    // Well-formed JSON with the wrong schema or identifier is a refusal, not a decoding error.
    if (m.schema != 1 || m.identifier != kIdentifier) return Failure::invalidBundle;
    if (!isVersionText(m.version) || !isVersionText(m.minimumLightroom)) return Failure::invalidBundle;
    return decoded;
}

// Goes from cheap checks to costly ones: the folder itself, the required files, the manifest, the
// toolkit line, and last a walk of the whole tree for links.
Outcome<PluginInstaller::Manifest> PluginInstaller::validateSource() const {
    if (!PluginFiles::exists(source)) return Failure::invalidBundle;
    // exists() follows links, so a link to a good folder gets this far and needs its own check.
    auto link = PluginFiles::isSymbolicLink(source);
    if (!link) return link.error();
    if (link.value()) return Failure::invalidBundle;

    for (const auto& name : requiredFiles()) {
        auto path = source / name;
        if (!PluginFiles::exists(path)) return Failure::invalidBundle;
        struct stat info {};
        // lstat describes the item itself, so a link to a regular file fails the S_ISREG test
        // below. An empty file is refused as well.
        if (::lstat(path.c_str(), &info) != 0) {
            return FileSystemError{"read", path, std::error_code(errno, std::generic_category())};
        }
        if (!S_ISREG(info.st_mode) || info.st_size < 1) return Failure::invalidBundle;
    }

    auto found = manifest(source);
    if (!found) return found;

    auto info = PluginFiles::readText(source / kInfoFile);
    if (!info) return info.error();
    if (info.value().find(kToolkitLine) == std::string::npos) return Failure::invalidBundle;

    // A folder that cannot be walked completely may hide a link: it is refused as well.
    auto items = PluginFiles::walk(source);
    if (!items) return Failure::invalidBundle;
    for (const auto& item : items.value()) {
        if (item.isSymbolicLink) return Failure::invalidBundle;
    }
    return found;
}

// Until the first move below, the installed plug-in is untouched, so every earlier return leaves
// it working as before.
Outcome<std::optional<fs::path>> PluginInstaller::install(const std::optional<std::string>& lightroomVersion,
                                                          const std::function<bool()>& lightroomRunning) const {
    if (lightroomRunning()) return Failure::lightroomRunning;

    auto validated = validateSource();
    if (!validated) return validated.error();
    const Manifest& toInstall = validated.value();

    // Compares the text up to the first space after any leading ones: "14.1 Release" is judged as
    // "14.1". A missing version, or one made only of spaces, skips the check.
    if (lightroomVersion) {
        std::string_view text = *lightroomVersion;
        auto start = text.find_first_not_of(' ');
        if (start != std::string_view::npos) {
            auto end = text.find(' ', start);
            auto first = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            if (compareVersions(first, toInstall.minimumLightroom) < 0) return Failure::unsupportedLightroom;
        }
    }

    const bool destinationExisted = PluginFiles::exists(destination());
    if (destinationExisted) {
        auto link = PluginFiles::isSymbolicLink(destination());
        if (!link) return link.error();
        if (link.value()) return Failure::foreignDestination;
        auto info = PluginFiles::readText(destination() / kInfoFile);
        // An info file that cannot be read counts as foreign too: without the toolkit line there
        // is no proof that the folder may be replaced.
        if (!info || info.value().find(kToolkitLine) == std::string::npos) return Failure::foreignDestination;
        auto installed = manifest(destination());
        // A damaged manifest does not block the install, so a broken copy can be replaced. Only a
        // strictly newer version is refused; the same version installs again.
        if (installed && compareVersions(installed.value().version, toInstall.version) > 0) return Failure::downgrade;
    }

    if (auto created = PluginFiles::createDirectories(modulesFolder()); !created) return created.error();

    // The staging folder goes away on every path out of here, also after a copy that failed
    // half-way; after the final move there is nothing left to remove.
    StagingFolder staging(modulesFolder() / (".Kestrune-install-" + newUuid()));
    // The slow copy goes to a sibling of the destination, so a half-copied plug-in never stands
    // under the final name and the last step is a rename within one folder.
    if (auto copied = PluginFiles::copyFolder(source, staging.path()); !copied) return copied.error();

    // Lightroom may have been started during the copy. This is the last point where stopping needs
    // no undoing; the staging folder's destructor clears the copy.
    if (lightroomRunning()) return Failure::lightroomRunning;

    std::optional<fs::path> backup;
    if (destinationExisted) {
        if (auto created = PluginFiles::createDirectories(backupsFolder()); !created) return created.error();
        // A fresh name for each backup keeps it from colliding with earlier ones.
        fs::path target = backupsFolder() / (newUuid() + ".lrplugin");
        if (auto moved = PluginFiles::move(destination(), target); !moved) return moved.error();
        backup = target;
    }

    if (auto moved = PluginFiles::move(staging.path(), destination()); !moved) {
        // Puts the old plug-in back. If that fails as well, the caller gets the error of the
        // restore, and the old plug-in remains in the backups folder.
        if (backup) {
            if (auto restored = PluginFiles::move(*backup, destination()); !restored) return restored.error();
        }
        return moved.error();
    }

    // The result is ignored on purpose: the new plug-in is in place, and an earlier one that
    // cannot be moved does not make the installation fail.
    retirePrevious();
    recordInstallation(Platform::current().clock.now());
    return backup;
}

std::optional<double> PluginInstaller::installedAt() const {
    // A missing or unreadable record means no known installation, not an error.
    auto text = PluginFiles::readText(installationRecord());
    if (!text) return std::nullopt;
    return Unicode::parseDecimal(Unicode::trimmed(text.value()));
}

bool PluginInstaller::previousPluginPresent() const { return previousPluginPresentAt(previousPlugin()); }

// Counts only a real folder whose info file carries the earlier toolkit line; the folder's name
// alone is not enough, so retirePrevious() leaves a stranger's folder of that name alone.
bool PluginInstaller::previousPluginPresentAt(const fs::path& previous) {
    if (!PluginFiles::exists(previous)) return false;
    auto link = PluginFiles::isSymbolicLink(previous);
    if (!link || link.value()) return false;
    auto info = PluginFiles::readText(previous / kInfoFile);
    return info && info.value().find(kPreviousToolkitLine) != std::string::npos;
}

bool PluginInstaller::retirePrevious() const {
    if (!previousPluginPresent()) return false;
    if (!PluginFiles::createDirectories(backupsFolder())) return false;
    return PluginFiles::move(previousPlugin(), backupsFolder() / ("previous-" + newUuid() + ".lrplugin")).ok();
}

void PluginInstaller::recordInstallation(double now) const {
    (void)PluginFiles::createDirectories(installationRecord().parent_path());
    Files::writeAtomically(installationRecord(), LightroomPlugin::timeText(now));
}

// Walks both texts in step, taking a whole run of digits at once when both stand at one. So "10.2"
// is above "9.9", because 10 is compared with 9 and not "1" with "9".
int PluginInstaller::compareVersions(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            auto runA = a.substr(i, endA - i);
            auto runB = b.substr(j, endB - j);
            // Drops leading zeros, so "007" equals "7". For a run of zeros only, the search finds
            // nothing and min() caps npos at the run's length, leaving an empty run; "0" and "00"
            // are therefore equal.
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order as text. Nothing is converted to an integer, so no length of run can overflow.
            if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
            if (int order = runA.compare(runB); order != 0) return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        // Compared as unsigned, so bytes above 127 sort after ASCII on platforms where char is
        // signed.
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and all before was equal: "12.0" is above "12".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool PluginInstaller::isVersionText(std::string_view text) {
    int groups = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        // An empty group ends it here, which refuses "", ".1", "1..2" and "1.2." alike.
        if (i == start) return false;
        ++groups;
        if (i == text.size()) break;
        if (text[i] != '.') return false;
        ++i;
    }
    // "13" has one group and "1.2.3.4.5" has five, so both are refused.
    return groups >= 2 && groups <= 4;
}

}  // namespace kestrune
