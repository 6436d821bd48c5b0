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
// "maximumSystemVersion") and an enclosure with the archive's address, length, type and
// signature (version and display version may also stand on the enclosure as attributes).
// Publishers keep years of history in one feed: an item that cannot be installed is left out
// with the reason, never the feed. Whatever else an item holds (release notes, dates, delta
// archives, tags, rollout and criticality marks) is read past.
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
    // version, no enclosure (release notes only) or more than one, an enclosure whose address is
    // not "https" or whose length is not a whole number from 1 to kMaximumArchiveLength, only the
    // old DSA signature and no EdDSA one, or when it is marked informational only.
    static std::optional<UpdateFeed> parse(std::string_view bytes, std::string* why = nullptr);

    // Whether a system of `systemVersion` meets the item's minimum and maximum system versions
    // (the framework's standard comparison).
    static bool runsOn(const UpdateFeedItem& item, const std::string& systemVersion);

    // The newest item by `comparator` among those that name no channel or one of `allowed` and
    // run on `systemVersion`, leaving out every version not newer than `skipped` (background
    // checks); the first of equal versions wins.
    static std::optional<UpdateFeedItem> newest(const std::vector<UpdateFeedItem>& items,
                                                const std::set<std::string>& allowed,
                                                const std::optional<std::string>& skipped,
                                                const std::string& systemVersion,
                                                const VersionComparator& comparator);
};

}  // namespace kestrune
