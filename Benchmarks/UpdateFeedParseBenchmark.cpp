// Budget: parsing a 1 MiB update feed (about 2,000 items) and choosing its newest item ≤ 50 ms;
// a publisher's feed of 300 items as the framework's generator and years of history write it
// stays within the same budget.
#include "Platform/UpdateFeed.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace kestrune {
namespace {

// Items are added until the next one would not fit, so the text comes as close to
// UpdateFeed::kMaximumSize as whole items allow without passing it. Versions rise from 100 in
// document order, so the highest is in the last item.
std::string largeFeed() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:sparkle=\"" +
                      std::string(UpdateFeed::kNamespace) + "\"><channel><title>Kestrune</title>\n";
    const std::string tail = "</channel></rss>\n";
    for (int i = 0;; ++i) {
        const std::string version = std::to_string(100 + i);
        std::string item = "<item><title>Kestrune 1." + std::to_string(i) + "</title><pubDate>Mon, 01 Jun 2026 10:00:00 "
                           "+0000</pubDate><description><![CDATA[<p>Fixes and improvements.</p>]]></description>"
                           "<sparkle:version>" + version + "</sparkle:version><sparkle:shortVersionString>1." +
                           std::to_string(i) + ".0</sparkle:shortVersionString>" +
                           (i % 3 == 0 ? "<sparkle:channel>beta</sparkle:channel>" : "") +
                           "<enclosure url=\"https://updates.example/Kestrune-" + version +
                           ".zip\" length=\"12345678\" type=\"application/zip\" sparkle:edSignature=\"" +
                           std::string(86, 'A') + "==\"/></item>\n";
        // The loop's one way out. The closing tags are counted before they are written; without
        // tail.size() the last item could fit and the finished text still be too long.
        if (xml.size() + item.size() + tail.size() > UpdateFeed::kMaximumSize) break;
        xml += item;
    }
    return xml + tail;
}

// Parses `feed` and chooses its newest item on every turn; `skips` says whether the reader leaves
// items of it out.
void parseAndChoose(benchmark::State& state, const std::string& feed, bool skips) {
    const StandardVersionComparator comparator;
    for (auto _ : state) {
        auto parsed = UpdateFeed::parse(feed);
        // The last test fails in both directions: with skips false, one skipped item gives false
        // != true; with skips true, an empty skipped list gives true != false. So a publisher feed
        // that no longer exercises the skipping is caught too.
        if (!parsed || parsed->items.empty() || parsed->skipped.empty() != !skips) {
            state.SkipWithError("the feed did not parse as expected");
            // SkipWithError does not leave a range-for loop by itself.
            break;
        }
        benchmark::DoNotOptimize(UpdateFeed::newest(parsed->items, {"beta"}, std::nullopt, "14.5.0", comparator));
    }
    state.counters["bytes"] = static_cast<double>(feed.size());
    // Parsed once more after the timed loop, just for the count; a failed parse reports 0. Items
    // in skipped are not included.
    state.counters["items"] = static_cast<double>(UpdateFeed::parse(feed).value_or(UpdateFeed{}).items.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}

void parseLargeFeed(benchmark::State& state) { parseAndChoose(state, largeFeed(), false); }
BENCHMARK(parseLargeFeed)->Unit(benchmark::kMillisecond);

// 300 releases, newest first, with what publishers put in them: generator-style enclosures, release
// notes, dates, system requirements and delta archives, beta version strings, and an older history
// of http addresses, DSA-only signatures and release-notes-only items that the reader leaves out.
std::string publisherFeed() {
    std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<rss xmlns:sparkle=\"" +
                      std::string(UpdateFeed::kNamespace) + "\" version=\"2.0\">\n<channel>\n<title>Kestrune</title>\n";
    // 88 characters, the Base64 length of a 64-byte Ed25519 signature.
    const std::string signature = std::string(86, 'A') + "==";
    for (int i = 300; i > 0; --i) {
        // 300 gives 1.30.0 and 287, a multiple of 7, gives 1.28.7beta3; the same multiples get the
        // beta channel below.
        const std::string version = "1." + std::to_string(i / 10) + "." + std::to_string(i % 10) + (i % 7 == 0 ? "beta3" : "");
        const std::string scheme = i < 60 ? "http" : "https";
        xml += "<item>\n<title>Version " + version + "</title>\n<pubDate>Mon, 01 Jun 2026 10:00:00 +0000</pubDate>\n"
               "<description><![CDATA[<h2>What is new</h2><ul><li>Faster start</li><li>Fixes</li></ul>]]></description>\n"
               "<sparkle:version>" + version + "</sparkle:version>\n<sparkle:shortVersionString>" + version +
               "</sparkle:shortVersionString>\n<sparkle:minimumSystemVersion>" + (i > 200 ? "13.0" : "10.13") +
               "</sparkle:minimumSystemVersion>\n";
        if (i % 7 == 0) xml += "<sparkle:channel>beta</sparkle:channel>\n";
        // Six items (300, 250, 200, 150, 100 and 50) end here without an enclosure, so this branch
        // closes the item itself. The highest version, 1.30.0, is among them.
        if (i % 50 == 0) {
            xml += "<sparkle:releaseNotesLink>https://updates.example/" + version + ".html</sparkle:releaseNotesLink>\n</item>\n";
            continue;
        }
        // Reached by 251 to 299, since 300 has already continued: 49 items with three deltas each.
        // Item 299 names 298, 297 and 296.
        if (i > 250) {
            xml += "<sparkle:deltas>\n";
            for (int from = 1; from <= 3; ++from) {
                xml += "<enclosure url=\"https://updates.example/" + version + "-" + std::to_string(from) +
                       ".delta\" sparkle:deltaFrom=\"" + std::to_string(i - from) + "\" length=\"1043210\" "
                       "type=\"application/octet-stream\" sparkle:edSignature=\"" + signature + "\"/>\n";
            }
            xml += "</sparkle:deltas>\n";
        }
        // Below 100 there is just a DSA signature, and below 60 the address is http too. An https
        // enclosure with an edSignature remains for 101 to 299 except 150, 200 and 250: 196 of the
        // 300 items.
        xml += "<enclosure url=\"" + scheme + "://updates.example/Kestrune-" + version + ".zip\" length=\"24117384\" "
               "type=\"application/octet-stream\" " +
               (i < 100 ? std::string("sparkle:dsaSignature=\"MC0CFQCVb1ElyBWZ7XjpTR0d5o3wpY4sWgIUUT6Pq8o=\"")
                        : "sparkle:edSignature=\"" + signature + "\"") +
               "/>\n</item>\n";
    }
    return xml + "</channel>\n</rss>\n";
}

void parsePublisherFeed(benchmark::State& state) { parseAndChoose(state, publisherFeed(), true); }
BENCHMARK(parsePublisherFeed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
