// An update feed as a server (or anything between it and us) may send it. A parsed feed holds
// only items with a version and either one "https" enclosure of a sensible length or, without
// one, a web page, as a release informational for every build; every informational release has
// its page; every item it left out says why; and the newest-item choice over the items never
// fails and never falls on one the channel or the system rules out.
#include "FuzzSupport.hpp"

#include "Platform/UpdateFeed.hpp"

#include <cstdint>
#include <string_view>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto feed = UpdateFeed::parse(input, &why);
    FUZZ_CHECK(feed.has_value() == why.empty());
    if (!feed) return 0;
    FUZZ_CHECK(size <= UpdateFeed::kMaximumSize);
    for (const auto& item : feed->items) {
        FUZZ_CHECK(!item.version.empty());
        FUZZ_CHECK(!item.displayVersion.empty());
        if (item.informational) FUZZ_CHECK(!item.infoURL.empty());
        if (item.url.empty()) {
            FUZZ_CHECK(item.informational && item.informational->versions.empty() &&
                       item.informational->belowVersions.empty() && item.length == 0 && !item.edSignature);
            continue;
        }
        FUZZ_CHECK(item.url.rfind("https://", 0) == 0);
        FUZZ_CHECK(item.length > 0 && item.length <= UpdateFeed::kMaximumArchiveLength);
    }
    for (const auto& skipped : feed->skipped) FUZZ_CHECK(!skipped.item.empty() && !skipped.reason.empty());
    const StandardVersionComparator comparator;
    const std::string system = "14.5.0";
    const auto eligible = [&](const UpdateFeedItem& item) {
        return (!item.channel || *item.channel == "beta") && UpdateFeed::runsOn(item, system);
    };
    const auto newest = UpdateFeed::newest(feed->items, {"beta"}, std::nullopt, system, comparator);
    FUZZ_CHECK(newest.has_value() == [&] {
        for (const auto& item : feed->items) {
            if (eligible(item)) return true;
        }
        return false;
    }());
    if (newest) {
        FUZZ_CHECK(eligible(*newest));
        for (const auto& item : feed->items) {
            if (!eligible(item)) continue;
            FUZZ_CHECK(comparator.compare(newest->version, item.version) != VersionOrder::ascending);
        }
    }
    return 0;
}
