#include "Platform/UpdateFeed.hpp"
#include "Support/UpdateFeedFixtures.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using testing::FeedEntry;
using testing::feedXml;

TEST(UpdateFeedTest, ReadsItemsFromElementsAndFromTheEnclosure) {
    FeedEntry stable;
    FeedEntry beta;
    beta.version = "210";
    beta.displayVersion = "2.1.0-beta";
    beta.channel = "beta";
    beta.versionOnEnclosure = true;
    beta.signature = "c2lnbmF0dXJl";
    FeedEntry bare;
    bare.version = "150";
    bare.displayVersion = "";
    bare.signature = std::nullopt;
    const auto feed = UpdateFeed::parse(feedXml({stable, beta, bare}));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->items.size(), 3u);
    EXPECT_EQ(feed->items[0].version, "200");
    EXPECT_EQ(feed->items[0].displayVersion, "2.0.0");
    EXPECT_EQ(feed->items[0].channel, std::nullopt);
    EXPECT_EQ(feed->items[0].length, 1000u);
    EXPECT_EQ(feed->items[0].url, "https://updates.test/Kestrune-200.zip");
    EXPECT_EQ(feed->items[1].version, "210");
    EXPECT_EQ(feed->items[1].displayVersion, "2.1.0-beta");
    EXPECT_EQ(feed->items[1].channel, std::optional<std::string>("beta"));
    EXPECT_EQ(feed->items[1].edSignature, std::optional<std::string>("c2lnbmF0dXJl"));
    EXPECT_EQ(feed->items[2].displayVersion, "150") << "the version stands in for a missing display version";
    EXPECT_EQ(feed->items[2].edSignature, std::nullopt) << "refused later, at the signature check";
}

TEST(UpdateFeedTest, RefusesWhatIsNotAFeedWeCanTrust) {
    const auto with = [](auto change) {
        FeedEntry entry;
        change(entry);
        return feedXml({entry});
    };
    const std::string good = feedXml({FeedEntry{}});
    const std::string ns = UpdateFeed::kNamespace;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not XML", "this is not a feed"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not UTF-8", std::string("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>\xff</title></channel></rss>")},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss version=\"2.0\"><channel/></rss>"},
        {"a document type", "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss version=\"2.0\"><channel>"
                            "<title>&a;</title></channel></rss>"},
        {"another root", "<feed version=\"2.0\"><channel/></feed>"},
        {"another RSS version", "<rss version=\"0.91\"><channel/></rss>"},
        {"no channel", "<rss version=\"2.0\"></rss>"},
        {"two channels", "<rss version=\"2.0\"><channel/><channel/></rss>"},
        {"item without a version", with([](FeedEntry& e) { e.version.clear(); })},
        {"item without an enclosure", with([](FeedEntry& e) { e.enclosure = false; })},
        {"enclosure over http", with([](FeedEntry& e) { e.url = "http://updates.test/Kestrune.zip"; })},
        {"enclosure without a length", with([](FeedEntry& e) { e.length = ""; })},
        {"enclosure of length zero", with([](FeedEntry& e) { e.length = "0"; })},
        {"negative length", with([](FeedEntry& e) { e.length = "-5"; })},
        {"huge length", with([](FeedEntry& e) { e.length = "99999999999999"; })},
        {"not a zip archive", with([](FeedEntry& e) { e.type = "application/octet-stream"; })},
        {"two enclosures", "<rss version=\"2.0\" xmlns:sparkle=\"" + ns + "\"><channel><item><sparkle:version>2"
                           "</sparkle:version><enclosure url=\"https://a/1.zip\" length=\"1\" type=\"application/zip\"/>"
                           "<enclosure url=\"https://a/2.zip\" length=\"1\" type=\"application/zip\"/></item></channel></rss>"},
        {"version of another namespace", "<rss version=\"2.0\" xmlns:x=\"urn:x\"><channel><item><x:version>2</x:version>"
                                         "<enclosure url=\"https://a/1.zip\" length=\"1\" type=\"application/zip\"/>"
                                         "</item></channel></rss>"},
        {"over 1 MiB", good + std::string(UpdateFeed::kMaximumSize, ' ')},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(UpdateFeed::parse(c.bytes, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    EXPECT_TRUE(UpdateFeed::parse(good));
    EXPECT_TRUE(UpdateFeed::parse("<rss version=\"2.0\"><channel><title>No releases</title></channel></rss>"));
}

TEST(UpdateFeedTest, TheNewestAllowedItemWins) {
    const StandardVersionComparator standard;
    const auto item = [](std::string version, std::optional<std::string> channel) {
        UpdateFeedItem i;
        i.version = std::move(version);
        i.channel = std::move(channel);
        return i;
    };
    const std::vector<UpdateFeedItem> items{item("100", std::nullopt), item("120", "stable"), item("130", "beta"),
                                            item("110", std::nullopt), item("125", "nightly")};
    struct Case {
        std::set<std::string> allowed;
        std::optional<std::string> skipped;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt, "110"},  // items naming a channel need it allowed, "stable" included
        {{"stable"}, std::nullopt, "120"},
        {{"beta"}, std::nullopt, "130"},
        {{"beta"}, std::string("130"), "110"},
        {{"nightly", "stable"}, std::string("125"), "120"},
    };
    for (const auto& c : cases) {
        const auto newest = UpdateFeed::newest(items, c.allowed, c.skipped, standard);
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->version, *c.expected);
    }
    EXPECT_FALSE(UpdateFeed::newest({item("1", "beta")}, {}, std::nullopt, standard));
}

TEST(StandardVersionComparatorTest, ComparesPartsAsNumbers) {
    const StandardVersionComparator comparator;
    struct Case {
        const char* a;
        const char* b;
        VersionOrder order;
    };
    const Case cases[] = {
        {"100", "99", VersionOrder::descending}, {"1.9", "1.10", VersionOrder::ascending},
        {"1.0", "1.0.0", VersionOrder::same},    {"01.2", "1.2", VersionOrder::same},
        {"1.0.1", "1.0", VersionOrder::descending}, {"2", "10", VersionOrder::ascending},
        {"1.0b", "1.0", VersionOrder::ascending}, {"abc", "abd", VersionOrder::ascending},
        {"18446744073709551616", "18446744073709551615", VersionOrder::descending},
    };
    for (const auto& c : cases) EXPECT_EQ(comparator.compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace kestrune
