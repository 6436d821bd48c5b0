#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

class FileManager;
class UserDefaults;

// Carries the earlier product's settings and support folder over once, on the first start, and
// tidies up its leftovers and old plug-in backups. Runs at process entry before anything reads a
// setting; every access to the system goes through its arguments.
struct LegacyMigration {
    struct Report {
        int copiedKeys = 0;
        bool movedSupportFolder = false;
        int prunedBackups = 0;
        std::vector<std::string> removedLeftovers;  // relative to the Library folder, in table order
        bool alreadyDone = false;
        bool operator==(const Report&) const = default;
    };

    static constexpr const char* kDoneKey = "legacyMigration.v1.done";
    static constexpr double kBackupAge = 2592000;  // 30 days

    static const std::vector<std::pair<std::string, std::string>>& renamedKeys();
    static const std::vector<std::string>& skippedKeyPrefixes();
    static const std::vector<std::string>& leftovers();

    // `oldDefaults`: a store opened for the earlier suite, null when it could not be opened.
    // `now`: wall-clock Unix seconds.
    static Report run(UserDefaults& defaults, UserDefaults* oldDefaults, const std::string& oldDomainName,
                      const std::optional<std::string>& ownDomainName, const std::filesystem::path& home,
                      FileManager& fileManager, double now);
};

}  // namespace kestrune
