#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The update feed of a local update service: one item per build it offers, written as the update
// framework's own feed generator writes them (the release's versions as elements, the enclosure
// with its address, exact length, type and Ed25519 signature), and the archives of those builds:
// real zip archives whose one top entry is the bundle "Kestrune.app".
struct LocalUpdateFeed {
    // The largest archive the feed serves and its key signs.
    static constexpr std::uintmax_t kMaximumArchive = 512u * 1024u * 1024u;

    struct Build {
        std::string version;       // CFBundleVersion
        std::string shortVersion;  // CFBundleShortVersionString
        std::string minimumSystemVersion;  // LSMinimumSystemVersion; may be empty
        bool operator==(const Build&) const = default;
    };
    struct Item {
        Build build;
        std::string url;
        std::uintmax_t length = 0;
        std::string signature;  // base64
    };

    static std::string xml(const std::vector<Item>& items);

    // The build of a bundle's information property list; none without a CFBundleVersion.
    static std::optional<Build> buildOf(const std::filesystem::path& bundle);
    // The next build: the last run of digits of the version and of the short version one higher
    // ("100" → "101", "1.0.9" → "1.0.10"); a text without digits gets ".1".
    static Build successor(const Build& build);
    static std::string incremented(const std::string& version);

    // Writes a zip archive of `bundle` to `archive` with the top entry "Kestrune.app": the bundle
    // as it is, or with the versions of `as` in its information property list. Works in `scratch`
    // (made when missing); false, with the reason in `problem`, when anything fails.
    static bool writeArchive(const std::filesystem::path& bundle, const std::filesystem::path& archive,
                             const std::optional<Build>& as, const std::filesystem::path& scratch,
                             std::string& problem);
};

}  // namespace kestrune
