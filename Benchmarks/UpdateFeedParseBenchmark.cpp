// Budget: parsing a 1 MiB update feed (about 2,000 items) and choosing its newest item ≤ 50 ms.
#include "Platform/UpdateFeed.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace kestrune {
namespace {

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
        if (xml.size() + item.size() + tail.size() > UpdateFeed::kMaximumSize) break;
        xml += item;
    }
    return xml + tail;
}

void parseLargeFeed(benchmark::State& state) {
    const std::string feed = largeFeed();
    const StandardVersionComparator comparator;
    for (auto _ : state) {
        auto parsed = UpdateFeed::parse(feed);
        if (!parsed) {
            state.SkipWithError("the feed did not parse");
            break;
        }
        benchmark::DoNotOptimize(UpdateFeed::newest(parsed->items, {"beta"}, std::nullopt, comparator));
    }
    state.counters["bytes"] = static_cast<double>(feed.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(parseLargeFeed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
