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
// namespace ("version", "shortVersionString", "channel") and an enclosure with the archive's
// address, length, type and signature (version and display version may also stand on the
// enclosure as attributes).
struct UpdateFeed {
    static constexpr std::size_t kMaximumSize = 1024 * 1024;
    static constexpr const char* kNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";
    static constexpr const char* kArchiveType = "application/zip";
    // Larger archives are refused before anything is downloaded.
    static constexpr std::uint64_t kMaximumArchiveLength = 1024ull * 1024 * 1024;

    std::vector<UpdateFeedItem> items;

    // None, with the reason in `why`, for more than kMaximumSize bytes, bytes that are not UTF-8,
    // another declared encoding, a document type declaration, XML that is not well formed, a root
    // other than an RSS 2.0 "rss" with one "channel", and any item without a version, without
    // exactly one enclosure, or with an enclosure whose address is not "https", whose length is not
    // a whole number from 1 to kMaximumArchiveLength or whose type is not kArchiveType.
    static std::optional<UpdateFeed> parse(std::string_view bytes, std::string* why = nullptr);

    // The newest item by `comparator` among those that name no channel or one of `allowed`, leaving
    // out the version `skipped` (background checks); the first of equal versions wins.
    static std::optional<UpdateFeedItem> newest(const std::vector<UpdateFeedItem>& items,
                                                const std::set<std::string>& allowed,
                                                const std::optional<std::string>& skipped,
                                                const VersionComparator& comparator);
};

}  // namespace kestrune
