/*
 * Copies the old settings domain into the current one, moves or merges the old support folder,
 * prunes aged backups and deletes leftovers, then marks the work as done. The order matters:
 * settings are read before their file may be deleted, and folders are moved before pruning, so
 * backups that were just carried over are pruned too. Settings and files already present under the
 * current names win over the old ones. The mark is set last, so a run that was cut short starts
 * again at the next launch.
 */
#include "Kestrune/App/LegacyMigration.hpp"

#include "Platform/FileManager.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// Shared by the table of leftovers and the test in run that may spare this file; the two must stay
// the same text.
constexpr const char* kOldPreferencesFile = "Preferences/com.local.Brimwold.plist";

// Whether every folder between `base` and `relative`'s last component is a real folder, so that
// acting on the path cannot be led elsewhere by a link on the way.
bool reachableWithoutLinks(const FileManager& files, const std::filesystem::path& base, const std::filesystem::path& relative) {
    // The last component of `relative` is not tested; callers check it themselves. For
    // "WebKit/item" the loop tests `base` and "WebKit", not "item".
    if (!files.isDirectory(base)) return false;
    std::filesystem::path current = base;
    auto parent = relative.parent_path();
    for (const auto& part : parent) {
        current /= part;
        if (!files.isDirectory(current)) return false;
    }
    return true;
}

// Removes the direct entries of `folder` that are older than kBackupAge and counts those really
// removed. With now = 10000000 the limit is 7408000: an entry dated 7407999 goes, one dated
// exactly 7408000 stays. A folder that cannot be listed gives 0, and an entry without a date is
// kept.
int prune(FileManager& files, const std::filesystem::path& folder, double now) {
    auto items = files.contents(folder);
    if (!items) return 0;
    int pruned = 0;
    for (const auto& item : *items) {
        auto modified = files.modificationDate(item);
        if (modified && *modified < now - LegacyMigration::kBackupAge && files.remove(item)) ++pruned;
    }
    return pruned;
}

}  // namespace

// Old name first, new name second. A key not listed here is copied under its own name.
const std::vector<std::pair<std::string, std::string>>& LegacyMigration::renamedKeys() {
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"dovrelLanguage", "kestruneLanguage"},
        {"DovrelSettingsShown", "KestruneSettingsShown"},
    };
    return keys;
}

// Compared with starts_with, so a key that continues after the prefix is skipped as well.
const std::vector<std::string>& LegacyMigration::skippedKeyPrefixes() {
    static const std::vector<std::string> prefixes = {"NSWindow Frame", "NSNavLastUserSetHideExtensionButtonState",
                                                      "NSOSPLastRootDirectory"};
    return prefixes;
}

// Relative to the Library folder; the report lists removed entries in this order.
const std::vector<std::string>& LegacyMigration::leftovers() {
    static const std::vector<std::string> paths = {
        "Caches/com.local.Brimwold",
        "HTTPStorages/com.local.Brimwold",
        "HTTPStorages/com.local.Brimwold.binarycookies",
        "Saved Application State/com.local.Brimwold.savedState",
        "WebKit/com.local.Brimwold",
        kOldPreferencesFile,
        "Preferences/com.local.Brimwold.pilot.plist",
    };
    return paths;
}

LegacyMigration::Report LegacyMigration::run(UserDefaults& defaults, UserDefaults* oldDefaults,
                                             const std::string& oldDomainName,
                                             const std::optional<std::string>& ownDomainName,
                                             const std::filesystem::path& home, FileManager& files, double now) {
    Report report;
    if (defaults.boolean(kDoneKey)) {
        report.alreadyDone = true;
        return report;
    }

    // Settings.
    std::optional<PlistValue::Dictionary> oldDomain;
    if (oldDefaults) oldDomain = oldDefaults->persistentDomain(oldDomainName);
    // A missing domain and an empty one both copy nothing, but they differ below: only a missing
    // one spares the old settings file.
    if (oldDomain && !oldDomain->empty()) {
        PlistValue::Dictionary own;
        // Without a name for the own domain this stays empty, and no key counts as already set.
        if (ownDomainName) own = defaults.persistentDomain(*ownDomainName).value_or(PlistValue::Dictionary{});
        PlistValue::Dictionary copied;
        int count = 0;
        for (const auto& entry : *oldDomain) {
            const std::string& key = entry.first;
            const PlistValue& value = entry.second;
            const auto& prefixes = skippedKeyPrefixes();
            if (std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return key.starts_with(p); })) continue;
            std::string name = key;
            for (const auto& [from, to] : renamedKeys()) {
                if (key == from) name = to;
            }
            // Tested with the new name, so an old language setting does not replace one already
            // stored under the renamed key.
            if (own.count(name)) continue;
            copied[name] = value;
            ++count;
        }
        if (!copied.empty()) defaults.setMany(copied);
        report.copiedKeys = count;
        // Comes after the copy is stored, and also when every key was skipped.
        oldDefaults->removePersistentDomain(oldDomainName);
    }

    // Support folder. Only real folders are moved or merged: a link in either place is left alone.
    const auto supportRoot = home / "Library" / "Application Support";
    const auto earlier = supportRoot / "Dovrel";
    const auto current = supportRoot / "Kestrune";
    if (reachableWithoutLinks(files, home, std::filesystem::path("Library") / "Application Support" / "Dovrel") &&
        files.isDirectory(earlier)) {
        // With no current folder the old one moves as a whole; otherwise its entries move one by
        // one.
        if (!files.exists(current)) {
            report.movedSupportFolder = files.move(earlier, current);
        } else if (files.isDirectory(current)) {
            for (const auto& item : files.contents(earlier).value_or(std::vector<std::filesystem::path>{})) {
                auto target = current / item.filename();
                // An entry that exists on both sides stays in the old folder. If the old folder
                // holds A and B and the current one holds B, A moves, B stays, and the old folder
                // is kept with movedSupportFolder still false.
                if (!files.exists(target)) files.move(item, target);
            }
            // Listed again after the moves, because entries may have stayed; a failed listing is
            // not taken for an empty folder.
            auto left = files.contents(earlier);
            if (left && left->empty()) {
                files.remove(earlier);
                report.movedSupportFolder = true;
            }
        }
    }

    // Pruning, whatever happened to the folders.
    if (reachableWithoutLinks(files, home, std::filesystem::path("Library") / "Application Support" / "Kestrune" / "x") &&
        files.isDirectory(current)) {
        // The "x" in the condition above names nothing real: reachableWithoutLinks leaves out the
        // last component, so the extra one makes it test the support folder itself.
        report.prunedBackups += prune(files, current / "ManualUpdateBackups", now);
        report.prunedBackups += prune(files, current / "PluginBackups", now);
    }

    // Leftovers. The earlier settings file goes only once its settings were read.
    const auto library = home / "Library";
    for (const auto& relative : leftovers()) {
        // `oldDomain` is unset when the old store could not be opened or gave no domain; an empty
        // domain counts as read.
        if (relative == kOldPreferencesFile && !oldDomain) continue;
        auto path = library / relative;
        if (!reachableWithoutLinks(files, library, relative) || !files.exists(path)) continue;
        if (files.remove(path)) report.removedLeftovers.push_back(relative);
    }

    // Reached whatever the single steps returned; from then on run returns at its first check.
    defaults.set(kDoneKey, true);
    return report;
}

}  // namespace kestrune
