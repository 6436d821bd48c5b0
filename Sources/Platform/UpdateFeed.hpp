#pragma once

#include "Platform/UpdateFramework.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// An update feed: an RSS 2.0 document in UTF-8 whose items carry the release in the update
// namespace ("version", "shortVersionString", "channel", "minimumSystemVersion",
// "maximumSystemVersion", "informationalUpdate") with its web page ("link") and an enclosure with
// the archive's address, length, type, signature and system (version and display version may also
// stand on the enclosure as attributes). Publishers keep years of history in one feed, and some
// share one feed between systems: an item that cannot be installed here is left out with the
// reason, never the feed. Whatever else an item holds (release notes, dates, delta archives, tags,
// rollout and criticality marks) is read past.
struct UpdateFeed {
    static constexpr std::size_t kMaximumSize = 1024 * 1024;
    static constexpr const char* kNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";
    // Larger archives are refused before anything is downloaded.
    static constexpr std::uint64_t kMaximumArchiveLength = 1024ull * 1024 * 1024;

    // An item of the document that is not among `items`.
    struct SkippedItem {
        std::string item;    // its version; its title when it has none
        std::string reason;  // "it has no enclosure", ...
        bool operator==(const SkippedItem&) const = default;
    };

    std::vector<UpdateFeedItem> items;
    std::vector<SkippedItem> skipped;

    // None, with the reason in `why`, for more than kMaximumSize bytes, bytes that are not UTF-8,
    // another declared encoding, a document type declaration, XML that is not well formed, or a
    // root other than an RSS 2.0 "rss" with one "channel". An item is skipped when it has no
    // version, more than one enclosure, an enclosure whose address is not "https" with a host,
    // whose length is not a whole number from 1 to kMaximumArchiveLength, that is for another
    // system than "macos", that is a delta archive of its own ("deltaFrom") or that carries only
    // the old DSA signature and no EdDSA one. An item without an enclosure is kept only with a web
    // page: an informational release for every build (otherwise it holds release notes only).
    // An item marked "informationalUpdate" with a web page is informational for the builds it
    // names ("version") or builds below those it names ("belowVersion"), for every build when it
    // names none; without a web page it is an ordinary release.
    static std::optional<UpdateFeed> parse(std::string_view bytes, std::string* why = nullptr);

    // Whether the item is informational for the installed build `installedBuild`: shown with its
    // web page, never installed.
    static bool isInformational(const UpdateFeedItem& item, const std::string& installedBuild,
                                const VersionComparator& comparator);

    // Whether a system of `systemVersion` meets the item's minimum and maximum system versions
    // (the framework's standard comparison).
    static bool runsOn(const UpdateFeedItem& item, const std::string& systemVersion);

    // The newest item by `comparator` among those that name no channel or one of `allowed` and
    // run on `systemVersion`, leaving out every version not newer than `skipped` (background
    // checks); the first of equal versions wins. An informational release counts like any other:
    // an older release is not offered in its stead.
    static std::optional<UpdateFeedItem> newest(const std::vector<UpdateFeedItem>& items,
                                                const std::set<std::string>& allowed,
                                                const std::optional<std::string>& skipped,
                                                const std::string& systemVersion,
                                                const VersionComparator& comparator);
};

}  // namespace kestrune
