/*
 * Builds update feeds as XML text and pairs each with the outcome a reader should reach. The text
 * is nested from the inside out: an enclosure goes into an item, and items are joined into a
 * channel. publisherFeedShapes() returns the table of cases; each row holds the installed build,
 * the system, a function that writes the feed, and the versions expected to be kept, skipped and
 * offered. The feed is written only when that function is called with a ServedRelease, whose
 * versions should be those the row names in `release` and `releaseDisplay`, or the expected lists
 * will not match.
 */
#pragma once

#include "Platform/ScreenCapture.hpp"
#include "Platform/UpdateFeed.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::testing {

// Update feeds in the shapes publishers write them: the framework's generator (every enclosure
// "application/octet-stream", dates, release notes, system requirements, delta archives), the
// history older feeds keep (http addresses, DSA-only signatures, release-notes-only items, one
// enclosure per processor), feeds shared with another system, and informational releases. In each
// feed exactly one item is the release a test serves and signs; every other item names an address
// nothing answers.

// The release a test serves: its versions, and its archive's address, length and signature.
struct ServedRelease {
    std::string version;
    std::string displayVersion;
    std::string url;
    // Decimal text, not a number, because it is pasted into the enclosure's length attribute as it
    // stands.
    std::string length;
    std::string signature;
};

// One case: the state before the check, the feed, and the expected result. The rows are filled by
// position, so a new field belongs at the end with a default, as `informational` has; put anywhere
// else, it shifts the values of every row.
struct PublisherFeedShape {
    const char* name;
    std::string installedBuild;         // the application's "CFBundleVersion" before the check
    OperatingSystemVersion system;      // the running system
    std::string release;                // the served release's version
    std::string releaseDisplay;         // and its display version
    // A function instead of finished text, since the archive's address, length and signature are
    // known only once a test has an archive to serve.
    std::function<std::string(const ServedRelease&)> feed;
    // Kept means read from the feed, not fit to install: a release that needs a newer system, or
    // is older than the installed build, is still listed here. Together with `skipped` this
    // accounts for each item of the feed.
    std::vector<std::string> items;     // the versions the reader keeps, in the feed's order
    std::vector<std::string> skipped;   // those it leaves out (a title where there is no version)
    std::optional<std::string> offered; // the display version the found-update window shows; none: up to date
    bool informational = false;         // what is offered is informational here: shown, nothing downloaded
};

// `items` must be complete item elements, each ending in a newline. The namespace comes from
// UpdateFeed, so the feed and the application's code use the same one; the `sparkle:` prefix in
// the items below works only because it is bound here.
inline std::string publisherFeed(const std::string& items) {
    return "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
           "<rss xmlns:sparkle=\"" + std::string(UpdateFeed::kNamespace) + "\" version=\"2.0\">\n"
           "    <channel>\n"
           "        <title>Kestrune</title>\n" + items +
           "    </channel>\n"
           "</rss>\n";
}

// An item as the generator writes it; `extra` goes before the enclosure, `enclosure` is the whole
// element (none: no enclosure).
inline std::string generatorItem(const std::string& version, const std::string& display, const std::string& date,
                                 const std::string& extra, const std::optional<std::string>& enclosure) {
    // The arguments go in without escaping, so they must already be valid XML text. `extra` brings
    // its own indentation and closing newline, while `enclosure` comes bare and gets both here.
    return "        <item>\n"
           "            <title>" + display + "</title>\n"
           "            <pubDate>" + date + "</pubDate>\n"
           "            <sparkle:version>" + version + "</sparkle:version>\n"
           "            <sparkle:shortVersionString>" + display + "</sparkle:shortVersionString>\n" + extra +
           (enclosure ? "            " + *enclosure + "\n" : std::string()) +
           "        </item>\n";
}

inline std::string generatorEnclosure(const std::string& url, const std::string& length, const std::string& signature,
                                      const std::string& type = "application/octet-stream") {
    // All arguments are strings, so a swapped pair still compiles: the order is address, length,
    // signature, type.
    return "<enclosure url=\"" + url + "\" length=\"" + length + "\" type=\"" + type + "\" sparkle:edSignature=\"" +
           signature + "\"/>";
}

inline std::string servedEnclosure(const ServedRelease& r, const std::string& type = "application/octet-stream") {
    return generatorEnclosure(r.url, r.length, r.signature, type);
}

inline std::string servedItem(const ServedRelease& r, const std::string& extra = "",
                              const std::string& type = "application/octet-stream") {
    // The date is fixed, so a feed comes out the same on each run. Rows put other items on both
    // sides of it: 2.2.0 is mostly dated 7 April 2026, 1.8.2 is dated 12 January.
    return generatorItem(r.version, r.displayVersion, "Tue, 03 Mar 2026 10:12:00 +0000", extra, servedEnclosure(r, type));
}

// An old release at an address nothing answers.
inline std::string pastItem(const std::string& version, const std::string& display, const std::string& date,
                            const std::string& extra = "", const std::string& scheme = "https") {
    // The top-level domain .invalid is reserved and does not resolve, so a download tried by
    // mistake fails instead of reaching a host. Length and signature are the same fixed texts for
    // each version; only the served release has ones that a test supplies. `scheme` exists for the
    // rows that need plain http.
    return generatorItem(version, display, date, extra,
                         generatorEnclosure(scheme + "://downloads.invalid/Kestrune-" + display + ".zip", "24117384",
                                            "Zm9yZ290dGVu"));
}

// A constant, not a part of ServedRelease, so it does not follow the key a test signs with. It
// goes on enclosures that compete with the served one: other processors, another system and
// deltas.
inline const std::string kSignatureOfAnotherKey =
    "7cLALFUHSwvEJWSkV8aMreoBe4fhRa4FncC5NoThKxwThL6FDR7hTiPJh1fo2uagnPogisnQsgFgq6mGkt2RBw==";

// Makes the table anew on each call. The lambdas that need `notes` copy it, because they are
// called after this function has returned and its locals are gone.
inline std::vector<PublisherFeedShape> publisherFeedShapes() {
    // The running system, 14.5.0, in the rows that do not turn on the system version; the two that
    // do give their own.
    const OperatingSystemVersion sonoma{14, 5, 0};
    const std::string notes = "            <description><![CDATA[<h2>Fixes</h2><ul><li>Faster start</li></ul>]]>"
                              "</description>\n";
    return {
        {"generator-style history", "200", sonoma, "210", "2.1.0",
         [notes](const ServedRelease& r) {
             // 210 is above the installed 200 and its minimum of 13.0 is met by 14.5, so it is
             // offered. The older items are kept as well, whether they carry a requirement, a
             // notes link or nothing extra.
             return publisherFeed(
                 servedItem(r, notes + "            <sparkle:minimumSystemVersion>13.0</sparkle:minimumSystemVersion>\n") +
                 pastItem("200", "2.0.0", "Mon, 06 Jan 2025 09:00:00 +0000",
                          "            <sparkle:minimumSystemVersion>12.0</sparkle:minimumSystemVersion>\n") +
                 pastItem("150", "1.5.0", "Fri, 15 Mar 2019 17:30:00 +0000",
                          "            <sparkle:releaseNotesLink>https://downloads.invalid/1.5.html"
                          "</sparkle:releaseNotesLink>\n") +
                 pastItem("100", "1.0.0", "Wed, 10 Jul 2013 08:00:00 +0000"));
         },
         {"210", "200", "150", "100"}, {}, "2.1.0"},
        {"mixed http and https history", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // 220 is higher than 210 but its archive is at an http address, so it is expected
             // among the skipped. The offer is then 210: the address has to be judged before the
             // highest version is chosen.
             return publisherFeed(pastItem("220", "2.2.0", "Tue, 07 Apr 2026 10:00:00 +0000", "", "http") +
                                  servedItem(r) + pastItem("150", "1.5.0", "Fri, 15 Mar 2019 17:30:00 +0000", "", "http") +
                                  pastItem("100", "1.0.0", "Wed, 10 Jul 2013 08:00:00 +0000", "", "http"));
         },
         {"210"}, {"220", "150", "100"}, "2.1.0"},
        {"release-notes-only item", "200", sonoma, "210", "2.1.0",
         [notes](const ServedRelease& r) {
             // Two items without an enclosure come first. The one with a version is expected in
             // `skipped` as 220, the one without as its title, "Coming soon". Neither may stop the
             // reader from reaching the served item after them.
             return publisherFeed(generatorItem("220", "2.2.0", "Tue, 07 Apr 2026 10:00:00 +0000",
                                                notes + "            <sparkle:releaseNotesLink>https://downloads.invalid/"
                                                        "2.2.html</sparkle:releaseNotesLink>\n",
                                                std::nullopt) +
                                  "        <item><title>Coming soon</title><link>https://downloads.invalid/</link>"
                                  "</item>\n" +
                                  servedItem(r));
         },
         {"210"}, {"220", "Coming soon"}, "2.1.0"},
        {"DSA-only items", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // These items have a DSA signature and no sparkle:edSignature, and are expected to be
             // skipped even when newer: 230 is above the served 210 and still not offered.
             const auto dsaOnly = [](const std::string& version, const std::string& display) {
                 return generatorItem(version, display, "Mon, 06 Jan 2025 09:00:00 +0000", "",
                                      "<enclosure url=\"https://downloads.invalid/Kestrune-" + display +
                                          ".zip\" length=\"24117384\" type=\"application/octet-stream\" "
                                          "sparkle:dsaSignature=\"MC0CFQCVb1ElyBWZ7XjpTR0d5o3wpY4sWgIUUT6Pq8o=\"/>");
             };
             // The served release carries both signatures, as feeds did while moving to EdDSA.
             return publisherFeed(dsaOnly("230", "2.3.0") +
                                  generatorItem(r.version, r.displayVersion, "Tue, 03 Mar 2026 10:12:00 +0000", "",
                                                "<enclosure url=\"" + r.url + "\" length=\"" + r.length +
                                                    "\" type=\"application/octet-stream\" sparkle:dsaSignature=\"MC0CFQ"
                                                    "CVb1ElyBWZ7XjpTR0d5o3wpY4sWgIUUT6Pq8o=\" sparkle:edSignature=\"" +
                                                    r.signature + "\"/>") +
                                  dsaOnly("150", "1.5.0"));
         },
         {"210"}, {"230", "150"}, "2.1.0"},
        {"per-processor enclosures", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // 220 has two enclosures, and the row expects the whole item to be skipped instead of
             // one archive being picked. generatorItem() takes one string, so both elements are
             // joined here with the line break and indent between them.
             return publisherFeed(
                 generatorItem("220", "2.2.0", "Tue, 07 Apr 2026 10:00:00 +0000", "",
                               generatorEnclosure("https://downloads.invalid/Kestrune-2.2.0-arm64.zip", "21000000",
                                                  kSignatureOfAnotherKey) +
                                   "\n            " +
                                   generatorEnclosure("https://downloads.invalid/Kestrune-2.2.0-x86_64.zip", "23000000",
                                                      kSignatureOfAnotherKey)) +
                 servedItem(r));
         },
         {"210"}, {"220"}, "2.1.0"},
        {"beta versions on a beta build", "1.8.3beta9", sonoma, "1.8.3beta11", "1.8.3 beta 11",
         [](const ServedRelease& r) {
             // Numbers inside a version count as numbers: beta11 is above the installed beta9
             // because 11 > 9, while a comparison by characters would put "1" before "9" and find
             // no update.
             return publisherFeed(servedItem(r, "", "application/zip") +
                                  pastItem("1.8.3beta2", "1.8.3 beta 2", "Mon, 02 Feb 2026 10:00:00 +0000") +
                                  pastItem("1.8.2", "1.8.2", "Mon, 12 Jan 2026 10:00:00 +0000"));
         },
         {"1.8.3beta11", "1.8.3beta2", "1.8.2"}, {}, "1.8.3 beta 11"},
        {"a beta after the installed release", "1.8.2", sonoma, "1.8.3beta11", "1.8.3 beta 11",
         [](const ServedRelease& r) {
             // The served item stands in the middle, so neither the first nor the last position
             // gives the answer. 1.8.3beta11 is above both the installed 1.8.2 and 1.8.3beta2, and
             // a beta of 1.8.3 counts as newer than the finished 1.8.2.
             return publisherFeed(pastItem("1.8.2", "1.8.2", "Mon, 12 Jan 2026 10:00:00 +0000") +
                                  servedItem(r, "", "application/zip") +
                                  pastItem("1.8.3beta2", "1.8.3 beta 2", "Mon, 02 Feb 2026 10:00:00 +0000"));
         },
         {"1.8.2", "1.8.3beta11", "1.8.3beta2"}, {}, "1.8.3 beta 11"},
        {"system requirements", "200", {13, 6, 1}, "210", "2.1.0",
         [](const ServedRelease& r) {
             // On 13.6.1, 300 needs 14.4 and 250 needs 13.6.2, both too new, and 240 ends at 12.7,
             // already passed. 210 allows 12.0 to 13.9 and is offered. 250 fails by its last part
             // alone, so comparing just 13.6 would wrongly let it through. All four stay in
             // `items`, as a requirement limits the offer, not the reading.
             return publisherFeed(
                 pastItem("300", "3.0.0", "Tue, 07 Apr 2026 10:00:00 +0000",
                          "            <sparkle:minimumSystemVersion>14.4</sparkle:minimumSystemVersion>\n") +
                 pastItem("250", "2.5.0", "Mon, 02 Mar 2026 10:00:00 +0000",
                          "            <sparkle:minimumSystemVersion>13.6.2</sparkle:minimumSystemVersion>\n") +
                 pastItem("240", "2.4.0", "Mon, 02 Feb 2026 10:00:00 +0000",
                          "            <sparkle:maximumSystemVersion>12.7</sparkle:maximumSystemVersion>\n") +
                 servedItem(r, "            <sparkle:minimumSystemVersion>12.0</sparkle:minimumSystemVersion>\n"
                               "            <sparkle:maximumSystemVersion>13.9</sparkle:maximumSystemVersion>\n",
                            "application/zip"));
         },
         {"300", "250", "240", "210"}, {}, "2.1.0"},
        {"nothing for this system", "200", {12, 7, 0}, "210", "2.1.0",
         [](const ServedRelease& r) {
             // 210 is newer than 200 but needs 13.0 and the system is 12.7, so it is kept and not
             // offered. The expected result is "up to date", not a failure.
             return publisherFeed(
                 servedItem(r, "            <sparkle:minimumSystemVersion>13.0</sparkle:minimumSystemVersion>\n"));
         },
         {"210"}, {}, std::nullopt},
        {"delta archives", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // `extra` is written before the item's own enclosure, so the deltas come first in the
             // item. A reader that took the first enclosure at any depth would get the delta from
             // 200, which even matches the installed build, in place of the served archive. The
             // enclosure that counts is the direct child of the item.
             const auto delta = [](const std::string& from) {
                 return "                <enclosure url=\"https://downloads.invalid/Kestrune210-" + from +
                        ".delta\" sparkle:deltaFrom=\"" + from + "\" sparkle:deltaFromSparkleExecutableSize=\"862848\" "
                        "length=\"1043210\" type=\"application/octet-stream\" sparkle:edSignature=\"" +
                        kSignatureOfAnotherKey + "\"/>\n";
             };
             return publisherFeed(servedItem(r, "            <sparkle:deltas>\n" + delta("200") + delta("150") +
                                                    "            </sparkle:deltas>\n") +
                                  pastItem("200", "2.0.0", "Mon, 06 Jan 2025 09:00:00 +0000",
                                           "            <sparkle:deltas>\n" + delta("150") +
                                               "            </sparkle:deltas>\n"));
         },
         {"210", "200"}, {}, "2.1.0"},
        {"lengths left out", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // 230 has no length attribute and 220 gives it as 0; both are expected to be skipped.
             // That leaves 210, the lowest version of the three and the last in the feed.
             return publisherFeed(
                 generatorItem("230", "2.3.0", "Tue, 07 Apr 2026 10:00:00 +0000", "",
                               "<enclosure url=\"https://downloads.invalid/Kestrune-2.3.0.zip\" "
                               "type=\"application/octet-stream\" sparkle:edSignature=\"Zm9yZ290dGVu\"/>") +
                 generatorItem("220", "2.2.0", "Mon, 02 Mar 2026 10:00:00 +0000", "",
                               generatorEnclosure("https://downloads.invalid/Kestrune-2.2.0.zip", "0", "Zm9yZ290dGVu")) +
                 servedItem(r));
         },
         {"210"}, {"230", "220"}, "2.1.0"},
        {"other item fields", "200", sonoma, "210", "2.1.0",
         [notes](const ServedRelease& r) {
             // None of these fields may change the outcome for the installed 200: the item is
             // still kept and offered. The build named by criticalUpdate and
             // minimumAutoupdateVersion is 150, which 200 is already past.
             return publisherFeed(
                 servedItem(r, notes +
                                   "            <sparkle:criticalUpdate sparkle:version=\"150\"></sparkle:criticalUpdate>\n"
                                   "            <sparkle:phasedRolloutInterval>86400</sparkle:phasedRolloutInterval>\n"
                                   "            <sparkle:tags><sparkle:criticalUpdate/></sparkle:tags>\n"
                                   "            <sparkle:releaseNotesLink xml:lang=\"en\">https://downloads.invalid/"
                                   "2.1.html</sparkle:releaseNotesLink>\n"
                                   "            <sparkle:fullReleaseNotesLink>https://downloads.invalid/history.html"
                                   "</sparkle:fullReleaseNotesLink>\n"
                                   "            <sparkle:minimumAutoupdateVersion>150</sparkle:minimumAutoupdateVersion>\n"));
         },
         {"210"}, {}, "2.1.0"},
        {"a feed shared with another system", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // sparkle:os decides here. The windows item is complete and has the higher version,
             // 220, yet is expected to be skipped; the macos item is kept. The other rows leave
             // the attribute out, so a missing one must not cause a skip.
             return publisherFeed(
                 generatorItem("220", "2.2.0", "Tue, 07 Apr 2026 10:00:00 +0000", "",
                               "<enclosure url=\"https://downloads.invalid/Kestrune-2.2.0-setup.exe\" length=\"23000000\" "
                               "type=\"application/octet-stream\" sparkle:os=\"windows\" sparkle:edSignature=\"" +
                                   kSignatureOfAnotherKey + "\"/>") +
                 generatorItem(r.version, r.displayVersion, "Tue, 03 Mar 2026 10:12:00 +0000", "",
                               "<enclosure url=\"" + r.url + "\" length=\"" + r.length +
                                   "\" type=\"application/octet-stream\" sparkle:os=\"macos\" sparkle:edSignature=\"" +
                                   r.signature + "\"/>"));
         },
         {"210"}, {"220"}, "2.1.0"},
        // Informational for builds below 3.0: shown with its page to the installed 2.0, which is
        // not offered the older 2.1 instead.
        {"an informational release", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // belowVersion is compared with the build, not the display version: 200 is below 300,
             // so the condition holds. pastItem() still adds an ordinary enclosure, so the
             // informational block alone marks this item as one not to download.
             return publisherFeed(pastItem("220", "2.2.0", "Tue, 07 Apr 2026 10:00:00 +0000",
                                           "            <sparkle:informationalUpdate>\n"
                                           "                <sparkle:belowVersion>300</sparkle:belowVersion>\n"
                                           "            </sparkle:informationalUpdate>\n"
                                           "            <link>https://downloads.invalid/</link>\n") +
                                  servedItem(r));
         },
         {"220", "210"}, {}, "2.2.0", true},
        // Informational only for builds below 1.5: an ordinary release for the installed 2.0.
        {"an informational release the installed build is past", "200", sonoma, "210", "2.1.0",
         [](const ServedRelease& r) {
             // 200 is not below 150, so the condition fails and the row leaves `informational` at
             // its default, false. A reader that looked only for the presence of the block would
             // treat this release as informational.
             return publisherFeed(servedItem(r, "            <sparkle:informationalUpdate>\n"
                                                "                <sparkle:belowVersion>150</sparkle:belowVersion>\n"
                                                "            </sparkle:informationalUpdate>\n"
                                                "            <link>https://downloads.invalid/</link>\n"));
         },
         {"210"}, {}, "2.1.0"},
    };
}

}  // namespace kestrune::testing
