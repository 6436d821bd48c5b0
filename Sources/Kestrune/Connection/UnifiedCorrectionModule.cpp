/*
 * Checks the correction module carried inside the plug-in, tells whether the installed copy agrees
 * with it, and removes the separate legacy module after backing it up. validate() judges the
 * source; ready() adds the comparison with the installed copy and the absence of the legacy
 * module, and keeps its last answer for the whole process behind a mutex. A legacy folder is
 * accepted only when its inventory equals one of the releases listed in the carried plug-in.
 * retireLegacy() archives that folder, extracts the archive as a test and checks everything again
 * before it deletes.
 */
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"

#include "Kestrune/Connection/PluginFiles.hpp"
#include "Platform/WatchedFileTree.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaximumModuleManifestSize = 64 * 1024;

// validate() looks for these as exact substrings of the info file, so spacing and quotes count:
// "LrForceInitPlugin=true" without the spaces would not be found.
const char* const kInfoRequirements[] = {
    "LrInitPlugin = \"Correction/Init.lua\"",
    "LrForceInitPlugin = true",
    "LrEnablePlugin = \"Correction/Init.lua\"",
    "LrDisablePlugin = \"Correction/Shutdown.lua\"",
};

fs::path moduleFolder(const fs::path& plugin) { return plugin / UnifiedCorrectionModule::kFolder; }

bool moduleManifestIsSound(const fs::path& path) {
    auto bytes = PluginFiles::read(path, kMaximumModuleManifestSize);
    if (!bytes) return false;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line tests.
    auto json = nlohmann::json::parse(bytes.value(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || json.empty()) return false;
    auto schema = json.find("schema");
    // The number is compared as a double, so 1 and 1.0 both pass while the string "1" does not.
    // Here and below the type is tested before get(), which throws on a wrong type.
    if (schema == json.end() || !schema->is_number() || schema->get<double>() != 1.0) return false;
    auto identifier = json.find("pluginIdentifier");
    if (identifier == json.end() || !identifier->is_string() || identifier->get<std::string>() != PluginInstaller::kIdentifier) {
        return false;
    }
    auto protocol = json.find("protocol");
    return protocol != json.end() && protocol->is_string() && protocol->get<std::string>() == "v4";
}

// Removes the verification folder when the retirement ends, whatever the outcome.
class VerificationFolder {
public:
    explicit VerificationFolder(fs::path path) : path_(std::move(path)) {}
    // The owner is created once the folder exists, so each later return of the retirement, early
    // or not, removes it.
    ~VerificationFolder() { PluginFiles::removeQuietly(path_); }
    // A copy would remove the folder while the other owner still uses it.
    VerificationFolder(const VerificationFolder&) = delete;
    VerificationFolder& operator=(const VerificationFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

const std::vector<std::string>& UnifiedCorrectionModule::files() {
    // This is the complete content of the module folder, not a minimum: a file added to the module
    // must be added here too, or validate() rejects the source.
    static const std::vector<std::string> names{"Init.lua", "Shutdown.lua", "ScrubRuntime.lua", "WhiteBalance.lua",
                                                "Crop.lua", "CropRuntime.lua", "Module.json", "LegacyAdapters.json"};
    return names;
}

fs::path UnifiedCorrectionModule::legacyModule(const KestruneModuleInstallation& installation) {
    return installation.main.modulesFolder() / kLegacyName;
}

Outcome<void> UnifiedCorrectionModule::validate(const KestruneModuleInstallation& installation) {
    const auto& source = installation.main.source;
    if (auto validated = installation.main.validateSource(); !validated) return validated.error();

    auto inventory = CorrectionModuleInstaller::inventory(moduleFolder(source));
    if (!inventory) return Failure::incomplete;
    std::set<std::string> paths;
    for (const auto& [path, digest] : *inventory) paths.insert(path);
    // The sets must be equal, so a ninth file fails just as a missing one does.
    if (paths != std::set<std::string>(files().begin(), files().end())) return Failure::incomplete;

    if (!moduleManifestIsSound(moduleFolder(source) / kModuleManifest)) return Failure::incomplete;

    auto info = PluginFiles::readText(source / PluginInstaller::kInfoFile);
    if (!info) return Failure::incomplete;
    for (const char* requirement : kInfoRequirements) {
        if (info.value().find(requirement) == std::string::npos) return Failure::incomplete;
    }

    for (const auto& name : files()) {
        // The inventory comparison looks at paths only; this step also refuses a file that is
        // listed but empty or cannot be read.
        auto bytes = PluginFiles::read(moduleFolder(source) / name, PluginFiles::kMaximumDigestedSize);
        if (!bytes || bytes.value().empty()) return Failure::incomplete;
    }

    // The list of accepted releases is read here although its content is not needed yet: a
    // malformed list then stops an update before the installed copy is touched.
    if (auto accepted = acceptedLegacy(installation); !accepted) return accepted.error();
    return {};
}

// Expects a JSON list with one object per release, each mapping a path to its digest, as in
// [{"Init.lua": "..."}]. A wrong shape gives a DecodingError, while a well-formed list with
// unusable content gives Failure::incomplete.
Outcome<std::vector<UnifiedCorrectionModule::Inventory>> UnifiedCorrectionModule::acceptedLegacy(
    const KestruneModuleInstallation& installation) {
    auto bytes = PluginFiles::read(moduleFolder(installation.main.source) / kLegacyAdapters);
    if (!bytes) return bytes.error();
    auto json = nlohmann::json::parse(bytes.value(), nullptr, false);
    if (json.is_discarded()) return DecodingError{"the accepted releases are not JSON"};
    if (!json.is_array()) return DecodingError{"the accepted releases are not a list"};
    std::vector<Inventory> releases;
    for (const auto& entry : json) {
        if (!entry.is_object()) return DecodingError{"an accepted release is not an object"};
        Inventory inventory;
        for (const auto& [path, digest] : entry.items()) {
            if (!digest.is_string()) return DecodingError{"a digest is not a string"};
            inventory[path] = digest.get<std::string>();
        }
        releases.push_back(std::move(inventory));
    }
    // With no release listed, no legacy folder could be recognised.
    if (releases.empty()) return Failure::incomplete;
    for (const auto& release : releases) {
        // An empty release could match a folder without files, so it makes the whole list invalid.
        if (release.empty()) return Failure::incomplete;
        for (const auto& [path, digest] : release) {
            // Only the length of a digest is checked, not its characters; a digest of 63 or 65
            // characters fails the whole list.
            if (digest.size() != 64) return Failure::incomplete;
        }
    }
    return releases;
}

bool UnifiedCorrectionModule::installedCopyMatches(const KestruneModuleInstallation& installation) {
    const auto& main = installation.main;
    // A link in place of the installed plug-in does not count as a copy, even if it leads to
    // identical files. If the query itself fails, the reads below decide.
    if (auto link = PluginFiles::isSymbolicLink(main.destination()); link && link.value()) return false;
    auto installed = PluginInstaller::manifest(main.destination());
    auto carried = PluginInstaller::manifest(main.source);
    if (!installed || !carried || installed.value().version != carried.value().version) return false;
    auto installedInfo = PluginFiles::readText(main.destination() / PluginInstaller::kInfoFile);
    auto carriedInfo = PluginFiles::readText(main.source / PluginInstaller::kInfoFile);
    // The info file must agree character for character, so an edit that leaves the version alone
    // is still noticed.
    if (!installedInfo || !carriedInfo || installedInfo.value() != carriedInfo.value()) return false;
    auto carriedModule = CorrectionModuleInstaller::inventory(moduleFolder(main.source));
    auto installedModule = CorrectionModuleInstaller::inventory(moduleFolder(main.destination()));
    // An inventory that could not be made counts as a difference, so two failures are not taken
    // for a match.
    return carriedModule && installedModule && *carriedModule == *installedModule;
}

namespace {

// The last answer of ready() and the files it was read from.
struct ReadyAnswer {
    // Guards both fields below. They are written together under it, so a reader cannot pair a new
    // identity with an old answer.
    std::mutex mutex;
    std::string files;
    bool ready = false;
};

ReadyAnswer& lastReadyAnswer() {
    // There is one answer for the whole process: asking about an installation with another
    // identity replaces it.
    static ReadyAnswer answer;
    return answer;
}

// The identity of the plug-in trees that ready() reads. They are asked for every 2 s while the
// setup or settings pages show, and change only when a plug-in is installed or edited: they are
// walked again when their folders report a change, or after 10 s for what a watch cannot see. The
// trees' places derive from the installation's source and support folders alone, so they are made
// again only when one of these moves.
std::optional<std::string> treeIdentity(const KestruneModuleInstallation& installation) {
    static constexpr double kTrusted = 10;
    static std::mutex mutex;
    static std::unique_ptr<WatchedFileTree> watched;
    static std::string source;
    static std::string support;
    // The lock is held through identity() as well, so callers on several threads take turns and
    // share one watched tree.
    std::lock_guard lock(mutex);
    const auto& main = installation.main;
    if (!watched || source != main.source.native() || support != main.support.native()) {
        std::vector<fs::path> roots{main.source, main.destination(), UnifiedCorrectionModule::legacyModule(installation)};
        // If a folder setting changed but the three places come out the same, the existing watch
        // is kept and only the remembered settings are updated.
        if (!watched || watched->roots() != roots) watched = std::make_unique<WatchedFileTree>(std::move(roots), kTrusted);
        source = main.source.native();
        support = main.support.native();
    }
    return watched->identity();
}

}  // namespace

bool UnifiedCorrectionModule::ready(const KestruneModuleInstallation& installation) {
    // The answer reads and compares every file of the carried and the installed plug-in. While
    // none of them changed (the same items with the same identity, size and times), the last
    // answer stands; the identity is taken first, so a change during the check is seen next time.
    const auto files = treeIdentity(installation);
    auto& last = lastReadyAnswer();
    // Without an identity the answer is worked out in full and not stored, because nothing could
    // later tell whether it still holds.
    if (files) {
        std::lock_guard lock(last.mutex);
        if (last.files == *files) return last.ready;
    }
    // The mutex is not held during this check, so two threads may both do the work; the one that
    // finishes last leaves its answer.
    const bool ready = validate(installation) && !PluginFiles::exists(legacyModule(installation)) &&
                       installedCopyMatches(installation);
    if (files) {
        std::lock_guard lock(last.mutex);
        last.files = *files;
        last.ready = ready;
    }
    return ready;
}

Outcome<void> UnifiedCorrectionModule::validateLegacy(const KestruneModuleInstallation& installation) {
    const auto path = legacyModule(installation);
    struct stat info {};
    // lstat() describes a link itself and not its target, so a link to a genuine legacy folder is
    // refused below.
    if (::lstat(path.c_str(), &info) != 0) {
        return FileSystemError{"read", path, std::error_code(errno, std::generic_category())};
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) return Failure::unknownLegacy;
    auto inventory = CorrectionModuleInstaller::inventory(path);
    if (!inventory) return Failure::unknownLegacy;
    auto accepted = acceptedLegacy(installation);
    if (!accepted) return accepted.error();
    const auto& releases = accepted.value();
    // A release must match as a whole: if it lists files a and b, a folder with only a, with a
    // changed b or with an extra c is unknown.
    if (std::find(releases.begin(), releases.end(), *inventory) == releases.end()) return Failure::unknownLegacy;
    return {};
}

Outcome<void> UnifiedCorrectionModule::preflightLegacy(const KestruneModuleInstallation& installation) {
    const auto path = legacyModule(installation);
    if (PluginFiles::exists(path)) return validateLegacy(installation);
    // A link whose target is gone can look absent to an existence check, so links are asked for
    // separately. One that is found goes to validateLegacy(), which refuses it; with nothing there
    // the preflight succeeds.
    auto link = PluginFiles::isSymbolicLink(path);
    if (!link || !link.value()) return {};
    return validateLegacy(installation);
}

// Returns the path of the archive, or an empty optional when there was no legacy module to retire.
// Until the last step the legacy folder is only read, so an earlier failure leaves it whole.
Outcome<std::optional<fs::path>> UnifiedCorrectionModule::retireLegacy(
    const KestruneModuleInstallation& installation, const std::function<bool()>& lightroomRunning) {
    const auto legacy = legacyModule(installation);
    if (!PluginFiles::exists(legacy)) {
        if (auto preflight = preflightLegacy(installation); !preflight) return preflight.error();
        return std::optional<fs::path>();
    }
    if (lightroomRunning()) return PluginInstallerFailure::lightroomRunning;
    if (auto recognised = validateLegacy(installation); !recognised) return recognised.error();
    // This inventory is the reference for both later comparisons: with the extracted archive and
    // with the folder just before its removal.
    auto before = CorrectionModuleInstaller::inventory(legacy);
    if (!before) return Failure::unknownLegacy;

    const auto backups = installation.main.backupsFolder();
    if (auto created = PluginFiles::createDirectories(backups); !created) return created.error();
    // The random part gives each archive a name of its own, so a repeated retirement does not
    // write over an earlier backup.
    const auto archive = backups / ("legacy-correction-" + Uuid::random().string() + ".zip");
    // --keepParent stores the folder itself and not just its contents; the check after extraction
    // looks for kLegacyName at the top of the archive.
    if (auto archived = ditto({"-c", "-k", "--sequesterRsrc", "--keepParent", legacy.string(), archive.string()});
        !archived) {
        return archived.error();
    }

    const fs::path verifyPath = backups / (".verify-" + Uuid::random().string());
    if (auto created = PluginFiles::createDirectories(verifyPath); !created) return created.error();
    VerificationFolder verification(verifyPath);
    if (auto extracted = ditto({"-x", "-k", archive.string(), verification.path().string()}); !extracted) {
        return extracted.error();
    }
    auto restored = CorrectionModuleInstaller::inventory(verification.path() / kLegacyName);
    // An archive that does not give back the same paths and digests is no backup, so the legacy
    // folder stays.
    if (!restored || *restored != *before) return Failure::backup;

    // Archiving and extracting take time in which Lightroom may have been started or the folder
    // changed, so both conditions are tested again right before the removal.
    if (lightroomRunning()) return PluginInstallerFailure::lightroomRunning;
    if (auto recognised = validateLegacy(installation); !recognised) return recognised.error();
    auto now = CorrectionModuleInstaller::inventory(legacy);
    // validateLegacy() alone would let a different accepted release pass; comparing with the first
    // inventory makes sure that what is deleted is what was archived.
    if (!now || *now != *before) return Failure::unknownLegacy;

    // The only step that deletes the legacy module. If it fails partway, the verified archive is
    // already in the backups folder.
    if (auto removed = PluginFiles::removeAll(legacy); !removed) return removed.error();
    return std::optional<fs::path>(archive);
}

// Runs the archive tool for both packing and extracting. A tool that could not start is reported
// with its path and system error, while any non-zero exit status becomes Failure::backup.
Outcome<void> UnifiedCorrectionModule::ditto(const std::vector<std::string>& arguments) {
    auto run = Platform::current().archiveTool.run(arguments);
    if (run.startError) return FileSystemError{"started", ArchiveTool::kPath, *run.startError};
    if (run.exitStatus != 0) return Failure::backup;
    return {};
}

}  // namespace kestrune
