#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The Develop setting groups that a sync can leave out, read from the plug-in bundle's
// "SyncExclusionCatalog.lua": one row a line, six TAB-separated columns (section, id, parent,
// title, Lightroom's key of the title, setting-key patterns), "#" in the first column for a
// comment. Rows form two levels: roots and their children; a root with children stands for them.
// Immutable once built; safe to read from any thread.
class SyncExclusionCatalog {
public:
    static constexpr const char* kFileName = "SyncExclusionCatalog.lua";
    static constexpr std::uintmax_t kMaximumFileSize = 1024 * 1024;

    struct Option {
        std::string section;
        std::string id;
        std::string parent;  // empty for a root
        std::string title;
        std::string adobeKey;  // empty when Lightroom has no key for it
        std::vector<std::string> fields;

        // Whether a Develop setting key matches one of the patterns: "X*" a prefix, "*X" a suffix
        // (the trailing "*" is tested first), anything else the whole key; case-sensitive.
        bool matches(std::string_view key) const;
        bool operator==(const Option&) const = default;
    };
    using IDs = std::set<std::string>;

    // An empty catalog.
    SyncExclusionCatalog() = default;
    // The catalog of the file's text.
    explicit SyncExclusionCatalog(std::string_view text);

    // The application's catalog: the file in "Kestrune.lrplugin" of the bundle's resources, read
    // once per process. A missing or unreadable file, one that is not a regular file, is larger
    // than 1 MiB or is not UTF-8 gives the empty catalog.
    static const SyncExclusionCatalog& shared();
    // The catalog of a file, with the same checks.
    static SyncExclusionCatalog load(const std::filesystem::path& path);

    const std::vector<Option>& options() const { return options_; }
    const std::vector<Option>& roots() const { return roots_; }
    const IDs& ids() const { return ids_; }
    const std::map<std::string, Option>& byID() const { return byID_; }
    const std::map<std::string, std::vector<Option>>& rootsBySection() const { return rootsBySection_; }
    const IDs& selectableIDs() const { return selectableIDs_; }
    const std::map<std::string, std::vector<Option>>& byParent() const { return byParent_; }

    // The stored form of exclusions: unknown ids dropped, a whole group as its root's id.
    IDs normalized(const IDs& excluded) const;
    // Every excluded root group opened into its children (one level).
    IDs expanded(const IDs& excluded) const;
    // The selectable ids that stay included when `excluded` is left out.
    IDs included(const IDs& excluded) const;

private:
    std::vector<Option> options_;
    std::vector<Option> roots_;
    IDs ids_;
    std::map<std::string, Option> byID_;
    std::map<std::string, std::vector<Option>> rootsBySection_;
    IDs selectableIDs_;
    std::map<std::string, std::vector<Option>> byParent_;
};

}  // namespace kestrune
