#pragma once

#include "Platform/PlistValue.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

class FileManager;
class UserDefaults;

// Saving all of the application's settings and shortcuts to a file and loading them again:
// which settings travel, the file format, reading and checking a file, replacing the current
// settings with the file's, and the safety copies of the settings an import replaces.
struct SettingsBackup {
    UserDefaults& defaults;
    std::string domain;  // the persistent domain whose settings travel

    static constexpr const char* kFormat = "Kestrune Settings";
    static constexpr std::int64_t kVersion = 1;
    static constexpr const char* kExtension = "kestrunesettings";
    static constexpr std::uintmax_t kMaximumFileSize = 8u * 1024u * 1024u;
    static constexpr const char* kSafetyCopyPrefix = "before-import-";
    static constexpr int kSafetyCopiesKept = 5;

    static const std::vector<std::string>& excludedKeys();
    static const std::vector<std::string>& excludedPrefixes();
    // Neither an excluded key, nor one of the excluded prefixes, nor a setting of the update
    // framework (which keeps its own, whatever their names), nor the unreadable bytes that the
    // shortcut, keyboard preset and sync exclusion preset stores keep on this Mac.
    static bool isExportable(const std::string& key);

    struct Preview {
        int count = 0;
        std::string appVersion;
        std::optional<double> exported;  // Unix seconds
        bool operator==(const Preview&) const = default;
    };

    struct Failure {
        enum class Kind { newerFormat, notASettingsFile, nothingToImport };
        Kind kind = Kind::notASettingsFile;
        std::int64_t version = 0;  // newerFormat: the file's version
        bool operator==(const Failure&) const = default;
        // The message the user sees.
        std::string message() const;
    };

    struct Contents {
        Preview preview;
        PlistValue::Dictionary settings;
    };

    // The domain's exportable settings (empty when the domain does not exist).
    PlistValue::Dictionary exportableSettings() const;
    // The settings file's bytes; none when it cannot be written.
    std::optional<std::string> exportData(const std::string& appVersion, double now) const;
    static std::variant<Contents, Failure> parse(const std::string& data);
    // Replaces the domain's exportable settings with the given ones (excluded keys are skipped).
    void apply(const PlistValue::Dictionary& settings) const;
    // Writes the current settings as "before-import-<time>.kestrunesettings" into `folder` and
    // keeps the `keep` newest such files (the new one always among them); none when the folder
    // cannot be made or the file cannot be written.
    std::optional<std::filesystem::path> saveSafetyCopy(const std::filesystem::path& folder, const std::string& appVersion,
                                                        double now, int keep, FileManager& fileManager) const;
    // The safety copy's file name for a moment: its ISO 8601 time in UTC with ":" as "-".
    static std::string safetyCopyName(double now);
};

}  // namespace kestrune
