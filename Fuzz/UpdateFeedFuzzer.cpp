// An update feed as a server (or anything between it and us) may send it. A parsed feed holds
// only items with a version, one "https" enclosure of a sensible length and the zip type, and the
// newest-item choice over them never fails.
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
        FUZZ_CHECK(item.url.rfind("https://", 0) == 0);
        FUZZ_CHECK(item.length > 0 && item.length <= UpdateFeed::kMaximumArchiveLength);
        FUZZ_CHECK(item.type == UpdateFeed::kArchiveType);
    }
    const StandardVersionComparator comparator;
    const auto newest = UpdateFeed::newest(feed->items, {"beta"}, std::nullopt, comparator);
    FUZZ_CHECK(newest.has_value() == [&] {
        for (const auto& item : feed->items) {
            if (!item.channel || *item.channel == "beta") return true;
        }
        return false;
    }());
    if (newest) {
        for (const auto& item : feed->items) {
            if (item.channel && *item.channel != "beta") continue;
            FUZZ_CHECK(comparator.compare(newest->version, item.version) != VersionOrder::ascending);
        }
    }
    return 0;
}
