/*
 * Follows an update feed from its bytes to the release offered. Parsing either refuses the whole
 * document with a reason or returns its items, with unusable ones listed apart; the choice then
 * filters items by channel, skipped version and system version and takes the newest. Whether that
 * release is only announced depends on the installed build. All of this rests on the version
 * comparator, whose tests stand last: known pairs first, then random texts that check it is a
 * consistent order.
 */
#include "Platform/UpdateFeed.hpp"
#include "Support/PublisherFeeds.hpp"
#include "Support/UpdateFeedFixtures.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kestrune {
namespace {

using testing::FeedEntry;
using testing::feedXml;

TEST(UpdateFeedTest, ReadsItemsFromElementsAndFromTheEnclosure) {
    // An untouched entry is version 200, shown as 2.0.0, with a length of 1000 and no channel, as
    // the checks below show.
    FeedEntry stable;
    FeedEntry beta;
    beta.version = "210";
    beta.displayVersion = "2.1.0-beta";
    beta.channel = "beta";
    // This entry covers the second place a version may stand: on the enclosure instead of in
    // elements of the item.
    beta.versionOnEnclosure = true;
    beta.signature = "c2lnbmF0dXJl";
    FeedEntry bare;
    // Without a display version and a signature the entry is still an item; parsing does not treat
    // either as required.
    bare.version = "150";
    bare.displayVersion = "";
    bare.signature = std::nullopt;
    const auto feed = UpdateFeed::parse(feedXml({stable, beta, bare}));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->items.size(), 3u);
    EXPECT_EQ(feed->items[0].version, "200");
    EXPECT_EQ(feed->items[0].displayVersion, "2.0.0");
    // An absent channel is an empty optional, not an empty text, because naming a channel at all
    // makes an item need permission in newest().
    EXPECT_EQ(feed->items[0].channel, std::nullopt);
    EXPECT_EQ(feed->items[0].length, 1000u);
    EXPECT_EQ(feed->items[0].url, "https://updates.test/Kestrune-200.zip");
    EXPECT_EQ(feed->items[1].version, "210");
    EXPECT_EQ(feed->items[1].displayVersion, "2.1.0-beta");
    EXPECT_EQ(feed->items[1].channel, std::optional<std::string>("beta"));
    // The signature is kept as the text in the feed; it is not decoded here.
    EXPECT_EQ(feed->items[1].edSignature, std::optional<std::string>("c2lnbmF0dXJl"));
    EXPECT_EQ(feed->items[2].displayVersion, "150") << "the version stands in for a missing display version";
    EXPECT_EQ(feed->items[2].edSignature, std::nullopt) << "refused later, at the signature check";
}

TEST(UpdateFeedTest, RefusesWhatIsNotAFeedWeCanTrust) {
    // One valid feed serves as the base for the truncated and the oversized case and is parsed by
    // itself at the end, so those refusals can come only from the change made to it.
    const std::string good = feedXml({FeedEntry{}});
    struct Case {
        const char* name;
        std::string bytes;
    };
    // These faults refuse the document as a whole, unlike a faulty item. The encoding row is plain
    // ASCII, so the declaration alone is enough. The row with a document type is refused although
    // its entity is harmless. The oversized row adds kMaximumSize blanks to the valid feed, which
    // XML allows after the root, so only its size is at fault.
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
        {"over 1 MiB", good + std::string(UpdateFeed::kMaximumSize, ' ')},
    };
    for (const auto& c : cases) {
        std::string why;
        // A refusal must come with a reason.
        EXPECT_FALSE(UpdateFeed::parse(c.bytes, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    EXPECT_TRUE(UpdateFeed::parse(good));
    // A channel without items is a valid feed that offers nothing.
    EXPECT_TRUE(UpdateFeed::parse("<rss version=\"2.0\"><channel><title>No releases</title></channel></rss>"));
}

TEST(UpdateFeedTest, LeavesOutAnItemItCannotInstallAndKeepsTheRest) {
    // Starts from a complete entry of version 300 and applies one change, so a row differs from a
    // good item in that point only. The parameter is auto because each lambda has a type of its
    // own.
    const auto odd = [](auto change) {
        FeedEntry entry;
        entry.version = "300";
        change(entry);
        return entry;
    };
    // Each odd item stands between two good ones; it alone is left out, with its reason.
    struct Case {
        const char* name;
        std::string item;  // XML of the odd item
        const char* label;
        const char* reason;
    };
    // Cuts the item out of a complete feed, so that it can be placed in another one. The 7 is the
    // length of "</item>", which keeps the closing tag in the cut.
    const auto xmlOf = [](const FeedEntry& entry) {
        const auto feed = feedXml({entry});
        const auto begin = feed.find("<item>");
        return feed.substr(begin, feed.find("</item>") + 7 - begin);
    };
    // The label is the version, or the title when there is no version, or "untitled" when there is
    // neither. Rows that need attributes or a namespace the changes above do not set are written
    // out as XML. The last row shows that elements are recognised by namespace, not by local name:
    // a version in "urn:x" counts as none.
    const Case cases[] = {
        {"no version", xmlOf(odd([](FeedEntry& e) { e.version.clear(); e.title = "Kestrune 3"; })), "Kestrune 3",
         "it has no version"},
        {"no enclosure", xmlOf(odd([](FeedEntry& e) { e.enclosure = false; })), "300",
         "it has no enclosure (release notes only)"},
        {"an http enclosure", xmlOf(odd([](FeedEntry& e) { e.url = "http://updates.test/Kestrune.zip"; })), "300",
         "its archive is not offered over https"},
        {"no length", xmlOf(odd([](FeedEntry& e) { e.length = ""; })), "300", "its enclosure has no valid length"},
        {"length zero", xmlOf(odd([](FeedEntry& e) { e.length = "0"; })), "300", "its enclosure has no valid length"},
        {"a negative length", xmlOf(odd([](FeedEntry& e) { e.length = "-5"; })), "300",
         "its enclosure has no valid length"},
        {"a huge length", xmlOf(odd([](FeedEntry& e) { e.length = "99999999999999"; })), "300",
         "its enclosure has no valid length"},
        {"a length past the largest archive",
         xmlOf(odd([](FeedEntry& e) { e.length = std::to_string(UpdateFeed::kMaximumArchiveLength + 1); })), "300",
         "its enclosure has no valid length"},
        {"two enclosures", "<item><sparkle:version>300</sparkle:version><enclosure url=\"https://a/1.zip\" length=\"1\"/>"
                           "<enclosure url=\"https://a/2.zip\" length=\"1\"/></item>", "300",
         "it has more than one enclosure"},
        {"DSA only", "<item><sparkle:version>300</sparkle:version><enclosure url=\"https://a/1.zip\" length=\"1\" "
                     "sparkle:dsaSignature=\"MC0CFQ==\"/></item>", "300", "it is signed only with DSA"},
        {"an address of the scheme alone", xmlOf(odd([](FeedEntry& e) { e.url = "https://"; })), "300",
         "its archive is not offered over https"},
        {"an address without a host", xmlOf(odd([](FeedEntry& e) { e.url = "https:///Kestrune.zip"; })), "300",
         "its archive is not offered over https"},
        {"another system's installer", "<item><sparkle:version>300</sparkle:version><enclosure url=\"https://a/1.exe\" "
                                       "length=\"1\" sparkle:os=\"windows\" sparkle:edSignature=\"c2ln\"/></item>",
         "300", "it is for another system (windows)"},
        {"a delta archive as the item's own", "<item><sparkle:version>300</sparkle:version><enclosure url=\"https://a/1.delta\" "
                                              "length=\"1\" sparkle:deltaFrom=\"200\" sparkle:edSignature=\"c2ln\"/></item>",
         "300", "its enclosure is a delta archive"},
        {"version of another namespace", "<item xmlns:x=\"urn:x\"><x:version>300</x:version>"
                                         "<enclosure url=\"https://a/1.zip\" length=\"1\"/></item>", "untitled",
         "it has no version"},
    };
    FeedEntry before;
    before.version = "210";
    FeedEntry after;
    after.version = "200";
    for (const auto& c : cases) {
        auto xml = feedXml({before, after});
        // The inner search finds the first item and the outer one starts a character later, so it
        // finds the second. Inserting there gives the order 210, odd item, 200.
        xml.insert(xml.find("<item>", xml.find("<item>") + 1), c.item);
        std::string why;
        const auto feed = UpdateFeed::parse(xml, &why);
        ASSERT_TRUE(feed) << c.name << ": " << why;
        // Two items must remain in their order, which shows that parsing went on past the odd one.
        ASSERT_EQ(feed->items.size(), 2u) << c.name;
        EXPECT_EQ(feed->items[0].version, "210") << c.name;
        EXPECT_EQ(feed->items[1].version, "200") << c.name;
        // The whole list is compared, so an item may be reported once and with one reason only.
        EXPECT_EQ(feed->skipped, (std::vector<UpdateFeed::SkippedItem>{{c.label, c.reason}})) << c.name;
    }
    // The enclosure's type, whatever it is or none, leaves nothing out: the archive's content
    // decides. An enclosure for this system says so, or names none. The largest archive is taken.
    FeedEntry typed;
    typed.type = "application/octet-stream";
    FeedEntry untyped;
    untyped.type = "";
    // Exactly the maximum is accepted, while the table above has one byte more refused; together
    // they fix the bound as inclusive.
    untyped.length = std::to_string(UpdateFeed::kMaximumArchiveLength);
    auto xml = feedXml({typed, untyped});
    // Goes in before the end of the channel and so becomes the third item.
    xml.insert(xml.find("</channel>"), "<item><sparkle:version>300</sparkle:version><enclosure url=\"https://a/1.zip\" "
                                       "length=\"1\" sparkle:os=\"macos\" sparkle:edSignature=\"c2ln\"/></item>");
    const auto feed = UpdateFeed::parse(xml);
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->items.size(), 3u);
    EXPECT_EQ(feed->items[0].type, "application/octet-stream");
    EXPECT_EQ(feed->items[1].length, UpdateFeed::kMaximumArchiveLength);
    EXPECT_TRUE(feed->skipped.empty());
}

TEST(UpdateFeedTest, AnInformationalReleaseIsSoForTheBuildsItNamesWithItsPage) {
    // The page and the enclosure are kept as separate pieces, because the items below are told
    // apart by which of the two they have.
    const std::string page = "<link>https://kestrune.test/2.5</link>";
    const std::string enclosure = "<enclosure url=\"https://a/1.zip\" length=\"1\" sparkle:edSignature=\"c2ln\"/>";
    const auto item = [](const std::string& version, const std::string& inside) {
        return "<item><sparkle:version>" + version + "</sparkle:version>" + inside + "</item>";
    };
    // Starts from a feed without items, so the indexes below follow the order of insertion.
    auto xml = feedXml({});
    xml.insert(xml.find("</channel>"),
               item("300", "<sparkle:informationalUpdate/>" + page + enclosure) +
                   item("310", "<sparkle:informationalUpdate><sparkle:belowVersion>250</sparkle:belowVersion>"
                               "<sparkle:version>300</sparkle:version><sparkle:belowVersion>1.5</sparkle:belowVersion>"
                               "</sparkle:informationalUpdate>" + page + enclosure) +
                   // Without a page nothing can be shown: an ordinary release.
                   item("320", "<sparkle:informationalUpdate/>" + enclosure) +
                   item("330", "<sparkle:informationalUpdate/><link>ftp://kestrune.test/</link>" + enclosure) +
                   // Without an archive it can only be shown, to every build.
                   item("340", "<sparkle:informationalUpdate><sparkle:belowVersion>250</sparkle:belowVersion>"
                               "</sparkle:informationalUpdate>" + page) +
                   item("350", page) + item("360", "<sparkle:informationalUpdate/>"));
    const auto feed = UpdateFeed::parse(xml);
    ASSERT_TRUE(feed);
    // Seven items go in. Only 360 is left out, as it has neither an archive to install nor a page
    // to show.
    ASSERT_EQ(feed->items.size(), 6u);
    EXPECT_EQ(feed->skipped, (std::vector<UpdateFeed::SkippedItem>{{"360", "it has no enclosure (release notes only)"}}));
    using Informational = UpdateFeedItem::Informational;
    // An empty Informational means the release is informational for every build; an empty
    // optional, as for items 2 and 3, means an ordinary release.
    EXPECT_EQ(feed->items[0].informational, Informational{});
    EXPECT_EQ(feed->items[0].infoURL, "https://kestrune.test/2.5");
    // The first list holds versions named exactly, the second the upper bounds, both in the order
    // of the feed.
    EXPECT_EQ(feed->items[1].informational, (Informational{{"300"}, {"250", "1.5"}}));
    EXPECT_EQ(feed->items[2].informational, std::nullopt);
    EXPECT_EQ(feed->items[3].informational, std::nullopt);
    // The ftp link is not taken as a page, so the item is handled as if it had none.
    EXPECT_EQ(feed->items[3].infoURL, "");
    // The bound of 250 is dropped: with no archive there is nothing a newer build could install
    // instead.
    EXPECT_EQ(feed->items[4].informational, Informational{});
    EXPECT_EQ(feed->items[4].url, "");
    EXPECT_EQ(feed->items[5].informational, Informational{});

    const StandardVersionComparator standard;
    struct Case {
        std::size_t item;
        const char* installed;
        bool informational;
    };
    // Item 1 names version 300 and everything below 250. So 249 is covered, while 250 and 260 are
    // not, since the bound itself is excluded. Version 300 matches by name, but "300.0" does not,
    // although the comparator calls the two equal: named versions are compared as text. The bound
    // of 1.5 adds nothing here, as it lies under 250.
    const Case cases[] = {
        {0, "100", true},  {0, "999", true},  {1, "200", true},   {1, "249", true}, {1, "250", false},
        {1, "260", false}, {1, "300", true},  {1, "300.0", false}, {1, "1.4", true}, {2, "100", false},
        {4, "999", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateFeed::isInformational(feed->items[c.item], c.installed, standard), c.informational)
            << feed->items[c.item].version << " for " << c.installed;
    }
}

TEST(UpdateFeedTest, TheNewestAllowedItemWins) {
    const StandardVersionComparator standard;
    // Builds an item directly, without XML, so the choice is tested apart from the parser. Most
    // items set no system limits, hence the defaults.
    const auto item = [](std::string version, std::optional<std::string> channel,
                         std::optional<std::string> minimum = std::nullopt,
                         std::optional<std::string> maximum = std::nullopt) {
        UpdateFeedItem i;
        i.version = std::move(version);
        i.channel = std::move(channel);
        i.minimumSystemVersion = std::move(minimum);
        i.maximumSystemVersion = std::move(maximum);
        return i;
    };
    // The versions are deliberately not in order: taking the first or the last item of the list
    // would give a wrong answer.
    const std::vector<UpdateFeedItem> items{item("100", std::nullopt), item("120", "stable"), item("130", "beta"),
                                            item("110", std::nullopt), item("125", "nightly"),
                                            item("140", std::nullopt, "14.4"), item("135", std::nullopt, "13.0", "13.9")};
    struct Case {
        std::set<std::string> allowed;
        std::optional<std::string> skipped;
        std::string system;
        std::optional<std::string> expected;
    };
    // In the first row 100 and 110 have no channel and run on 12.7.0, so 110 wins; 135 and 140
    // need newer systems. Both limits include their own value: 14.4 gets 140. System versions
    // compare as numbers, so 13.10 is past the maximum of 13.9 and falls back to 110, though as
    // text it would come before it. Skipping 140 on 15.0.1 leaves nothing, because the remaining
    // items are older.
    const Case cases[] = {
        {{}, std::nullopt, "12.7.0", "110"},  // items naming a channel need it allowed, "stable" included
        {{"stable"}, std::nullopt, "12.7.0", "120"},
        {{"beta"}, std::nullopt, "12.7.0", "130"},
        // A skipped version leaves out itself and everything not newer than it, not only its own text.
        {{"beta"}, std::string("130"), "12.7.0", std::nullopt},
        {{"beta"}, std::string("130.0"), "12.7.0", std::nullopt},
        {{"beta"}, std::string("115"), "12.7.0", "130"},
        {{"nightly", "stable"}, std::string("125"), "12.7.0", std::nullopt},
        // The running system must meet an item's minimum and maximum.
        {{}, std::nullopt, "13.0", "135"},
        {{}, std::nullopt, "13.10", "110"},
        {{}, std::nullopt, "14.3.9", "110"},
        {{}, std::nullopt, "14.4", "140"},
        {{}, std::nullopt, "15.0.1", "140"},
        {{}, std::string("140"), "15.0.1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto newest = UpdateFeed::newest(items, c.allowed, c.skipped, c.system, standard);
        // Turned into an optional text, so that "no item" can be compared like a version and a
        // failure shows which one was chosen.
        EXPECT_EQ(newest ? std::optional<std::string>(newest->version) : std::nullopt, c.expected)
            << "skipped " << c.skipped.value_or("none") << " on " << c.system;
    }
    // When the only item names a channel that is not allowed, nothing is offered.
    EXPECT_FALSE(UpdateFeed::newest({item("1", "beta")}, {}, std::nullopt, "14.5.0", standard));
}

TEST(UpdateFeedTest, ReadsPublishersFeedsAsTheyAreWritten) {
    const StandardVersionComparator standard;
    // Each shape wraps the release it is given in a feed of its own form and states which items
    // are read, which are left out and what is offered in the end.
    for (const auto& shape : testing::publisherFeedShapes()) {
        const testing::ServedRelease release{shape.release, shape.releaseDisplay, "https://updates.test/Kestrune.zip",
                                             "1000", "c2ln"};
        std::string why;
        const auto feed = UpdateFeed::parse(shape.feed(release), &why);
        ASSERT_TRUE(feed) << shape.name << ": " << why;
        std::vector<std::string> versions;
        for (const auto& item : feed->items) versions.push_back(item.version);
        // Compared as ordered lists, so a missing, extra or moved item fails, not just a wrong
        // version.
        EXPECT_EQ(versions, shape.items) << shape.name;
        std::vector<std::string> skipped;
        for (const auto& left : feed->skipped) skipped.push_back(left.item);
        EXPECT_EQ(skipped, shape.skipped) << shape.name;
        for (const auto& item : feed->items) {
            // The other items come from the shape itself; only the release passed in above has
            // values known here.
            if (item.version != shape.release) continue;
            EXPECT_EQ(item.displayVersion, shape.releaseDisplay) << shape.name;
            EXPECT_EQ(item.url, release.url) << shape.name;
            EXPECT_EQ(item.length, 1000u) << shape.name;
            EXPECT_EQ(item.edSignature, std::optional<std::string>("c2ln")) << shape.name;
        }
        // With no channel allowed and nothing skipped, the outcome depends on the default channel
        // and on the shape's system version.
        const auto newest = UpdateFeed::newest(feed->items, {}, std::nullopt, shape.system.dotted(), standard);
        // For an informational release the offered value is compared as the display version.
        // Below, it only tells whether something is offered, and the build version is what gets
        // compared.
        if (shape.informational) {
            ASSERT_TRUE(newest) << shape.name;
            EXPECT_EQ(newest->displayVersion, shape.offered) << shape.name;
            EXPECT_TRUE(UpdateFeed::isInformational(*newest, shape.installedBuild, standard)) << shape.name;
            continue;
        }
        EXPECT_EQ(newest ? std::optional<std::string>(newest->version) : std::nullopt,
                  shape.offered ? std::optional<std::string>(shape.release) : std::nullopt)
            << shape.name;
        // A shape may offer nothing, so the item is looked at only when there is one.
        if (newest) {
            EXPECT_FALSE(UpdateFeed::isInformational(*newest, shape.installedBuild, standard)) << shape.name;
        }
    }
}

// The answer expected when the two versions change places: ascending and descending swap, and same
// stays.
VersionOrder reversed(VersionOrder order) {
    return order == VersionOrder::same ? order
                                       : (order == VersionOrder::ascending ? VersionOrder::descending : VersionOrder::ascending);
}

TEST(StandardVersionComparatorTest, ComparesAsTheFrameworksComparatorDoes) {
    const StandardVersionComparator comparator;
    // The order is read from a to b: ascending means that a is the older version.
    struct Case {
        const char* a;
        const char* b;
        VersionOrder order;
    };
    // Numbers stop at the largest 64-bit value, so 2^64 and 2^64 - 1 compare the same. Padding
    // with zeros covers the leading numbers even before a suffix: 1.0b1 becomes 1.0.0b1. An empty
    // version equals "0" for the same reason. Cutting at "-" makes 2.0.0-beta.1 equal to 2.0.0, so
    // such a suffix never marks an older version, while "b1" without a hyphen does.
    const Case cases[] = {
        // Runs of digits are numbers, up to the largest 64-bit one.
        {"100", "99", VersionOrder::descending},
        {"1.9", "1.10", VersionOrder::ascending},
        {"01.2", "1.2", VersionOrder::same},
        {"2", "10", VersionOrder::ascending},
        {"201210251627", "201211051041", VersionOrder::ascending},
        {"9223372036854775806", "9223372036854775807", VersionOrder::ascending},
        {"18446744073709551616", "18446744073709551615", VersionOrder::same},
        // The leading numeric components are balanced with zeros.
        {"1.0", "1.0.0", VersionOrder::same},
        {"1.1.1.1818", "1.1.1.1818.0", VersionOrder::same},
        {"1.0.1", "1.0", VersionOrder::descending},
        {"0.1", "0.0.1", VersionOrder::descending},
        {"0.1", "0.1.2", VersionOrder::ascending},
        {"1.0b1", "1.0.0b1", VersionOrder::same},
        {"1.0pre1", "1.0.0pre1", VersionOrder::same},
        {"3.3b1 (5902)", "3.3.0b1 (5902)", VersionOrder::same},
        {"1.", "1", VersionOrder::same},
        // A version ends at its first "-".
        {"2.0.0-beta.1", "2.0.0", VersionOrder::same},
        {"1.5.5-335d3e2", "1.5.5", VersionOrder::same},
        {"1.5.5-335d3e2", "1.5.5-a655360", VersionOrder::same},
        {"1.5.5-335d3e2", "1.5.6-b252311", VersionOrder::ascending},
        {"1.5-335d3e2", "1.5.0-335d3e2", VersionOrder::same},
        {"1.0-1", "1.0-2", VersionOrder::same},
        {"2.0-beta0", "2.0-beta.0", VersionOrder::same},
        // Texts are older than what they follow, and compare as text.
        {"1.8.3beta2", "1.8.3beta11", VersionOrder::ascending},
        {"1.8.3beta11", "1.8.3", VersionOrder::ascending},
        {"1.8.3", "1.8.10", VersionOrder::ascending},
        {"1.8.2", "1.8.3beta11", VersionOrder::ascending},
        {"1.0a1", "1.0b1", VersionOrder::ascending},
        {"2.0b9", "2.0rc1", VersionOrder::ascending},
        {"1.0b", "1.0b2", VersionOrder::ascending},
        {"1.0rc", "1.0", VersionOrder::ascending},
        {"0.9", "1.0a1", VersionOrder::ascending},
        {"1.0.0b1", "1.0", VersionOrder::ascending},
        {"1.0b", "1.0.1", VersionOrder::ascending},
        {"abc", "abd", VersionOrder::ascending},
        {"", "1", VersionOrder::ascending},
        {"", "0", VersionOrder::same},
        {"", "a", VersionOrder::descending},
        // What follows the numeric components: a separator or a number makes a version newer,
        // separators are all alike, and "+" is text like a letter.
        {"1.0 (1234)", "1.0 (1235)", VersionOrder::ascending},
        {"1.0b1 (1234)", "1.0 (1234)", VersionOrder::ascending},
        {"3.3 (5847)", "3.3.1b1 (5902)", VersionOrder::ascending},
        {"1.0 (1)", "1.0_(1)", VersionOrder::same},
        {"1.0", "1.0 1", VersionOrder::ascending},
        {"1.0\u20132", "1.0", VersionOrder::descending},
        {"1.0+5", "1.0", VersionOrder::ascending},
        {"1.0+5", "1.0+6", VersionOrder::ascending},
        {"1.0+build", "1.0+build2", VersionOrder::ascending},
        // Runs that were a cycle.
        {"1.0b", "1.0b.1", VersionOrder::ascending},
        {"1.0b.1", "1.0b0b", VersionOrder::ascending},
        {"1.0b", "1.0b0b", VersionOrder::ascending},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(comparator.compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Testing the pair the other way round catches rules that look at one side only, such as
        // padding just the shorter first argument.
        EXPECT_EQ(comparator.compare(c.b, c.a), reversed(c.order)) << c.b << " vs " << c.a;
    }
}

// Over random texts made of what versions are made of, the comparison is an order: each pair in
// either order gives opposite answers, "not newer" carries over from a to b to c, and versions it
// calls equal compare alike with every other version.
TEST(StandardVersionComparatorTest, IsATotalOrderOverVersionLikeTexts) {
    const StandardVersionComparator comparator;
    // The seed is fixed and the generator's output is set by the C++ standard, so every run draws
    // the same texts and a failure can be repeated.
    std::mt19937 random(0x5eed);
    // Repeats set the odds: four of the 18 characters are dots and three are zeros, which makes
    // padded and otherwise equal versions common.
    const std::string alphabet = "000129....ab--++  ";
    const auto version = [&] {
        std::string text;
        // The length is drawn once and runs from 0 to 6. Empty texts therefore occur, and short
        // ones often compare equal, which the last check of each round needs.
        for (auto length = random() % 7; length > 0; --length) text += alphabet[random() % alphabet.size()];
        return text;
    };
    const auto show = [](const std::string& a, const std::string& b, const std::string& c) {
        return "\"" + a + "\", \"" + b + "\", \"" + c + "\"";
    };
    for (int round = 0; round < 40000; ++round) {
        const std::string a = version();
        const std::string b = version();
        const std::string c = version();
        const auto ab = comparator.compare(a, b);
        const auto bc = comparator.compare(b, c);
        const auto ac = comparator.compare(a, c);
        // Fatal checks end the test at the first triple that breaks a rule, and the message shows
        // all three texts.
        ASSERT_EQ(comparator.compare(b, a), reversed(ab)) << show(a, b, c);
        ASSERT_EQ(comparator.compare(a, a), VersionOrder::same) << show(a, b, c);
        // Covers a not newer than b and b not newer than c. Then a may not be newer than c, and if
        // either step is strictly older, a must be strictly older than c too. Equal answers at
        // both steps leave only the first demand here.
        if (ab != VersionOrder::descending && bc != VersionOrder::descending) {
            ASSERT_NE(ac, VersionOrder::descending) << show(a, b, c);
            if (ab == VersionOrder::ascending || bc == VersionOrder::ascending) {
                ASSERT_EQ(ac, VersionOrder::ascending) << show(a, b, c);
            }
        }
        // If a and b are equal, c must see no difference between them. Without this, an item's
        // place could depend on how its version is written, such as 1.0 or 1.0.0.
        if (ab == VersionOrder::same) {
            ASSERT_EQ(ac, bc) << show(a, b, c);
        }
    }
}

}  // namespace
}  // namespace kestrune
