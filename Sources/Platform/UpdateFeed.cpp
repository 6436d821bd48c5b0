/*
 * Turns the bytes of an RSS feed into release items and a list of skipped ones, then answers which
 * item to offer. One XML stream reader is passed down from the document to the item, the enclosure
 * and the informational element; each helper starts on its element's start tag and leaves the
 * reader on the matching end tag, which keeps the nested loops in step. Problems of the document
 * fail the whole parse, while problems of one item become a label and a reason. The selection
 * functions keep no state and work on the parsed items, with versions ordered by a comparator.
 */
#include "Platform/UpdateFeed.hpp"

#include "Platform/Unicode.hpp"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>

namespace kestrune {
namespace {

constexpr auto kUpdateNamespace = UpdateFeed::kNamespace;

// `why` may be null, in which case the reason is dropped. The return value is the same each time;
// `parse` ignores it and returns its own empty optional.
bool fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

// Trimming here means later tests for emptiness or for "macos" need not allow for blanks and line
// breaks around a value. An absent attribute comes through as an empty string.
std::string text(QStringView view) { return view.toString().trimmed().toStdString(); }

// Compares the namespace address, not the prefix, so a feed may bind any prefix to it.
bool inUpdateNamespace(const QXmlStreamReader& reader) {
    return reader.namespaceUri() == QLatin1String(kUpdateNamespace);
}

// Keeps an absent attribute (none) apart from an empty one (empty string). The DSA and delta marks
// rest on this: they count by presence, whatever their value.
std::optional<std::string> updateAttribute(const QXmlStreamAttributes& attributes, const char* name) {
    if (!attributes.hasAttribute(QLatin1String(kUpdateNamespace), QLatin1String(name))) return std::nullopt;
    return text(attributes.value(QLatin1String(kUpdateNamespace), QLatin1String(name)));
}

std::optional<std::uint64_t> parseLength(const std::string& value) {
    // At most 12 digits keeps the sum below 10^12, so it cannot overflow 64 bits before the range
    // check. Leading zeros count towards the 12.
    if (value.empty() || value.size() > 12) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::uint64_t(c - '0');
    }
    // The limit itself is allowed: "1073741824" (1 GiB) passes, "1073741825" does not.
    if (n == 0 || n > UpdateFeed::kMaximumArchiveLength) return std::nullopt;
    return n;
}

// The attributes as read, not yet judged. `readItem` checks them after the whole item is read,
// since the number of enclosures is known only then.
struct Enclosure {
    std::string url;
    std::string length;
    std::string type;
    std::optional<std::string> edSignature;
    bool dsaSignature = false;
    std::optional<std::string> version;
    std::optional<std::string> displayVersion;
    std::optional<std::string> system;  // "macos", "windows", ...
    bool delta = false;                 // a delta archive from an earlier build
};

// Whether the address begins with the scheme (in any case) and goes on with a host.
bool hasSchemeAndHost(const std::string& url, std::string_view scheme) {
    const std::string prefix = std::string(scheme) + "://";
    if (url.size() <= prefix.size() || !Unicode::equalIgnoringAsciiCase(std::string_view(url).substr(0, prefix.size()), prefix)) {
        return false;
    }
    const char first = url[prefix.size()];
    return first != '/' && first != '?' && first != '#';
}

Enclosure readEnclosure(QXmlStreamReader& reader) {
    const auto attributes = reader.attributes();
    Enclosure enclosure;
    enclosure.url = text(attributes.value(QLatin1String("url")));
    enclosure.length = text(attributes.value(QLatin1String("length")));
    enclosure.type = text(attributes.value(QLatin1String("type")));
    enclosure.edSignature = updateAttribute(attributes, "edSignature");
    enclosure.dsaSignature = updateAttribute(attributes, "dsaSignature").has_value();
    enclosure.version = updateAttribute(attributes, "version");
    enclosure.displayVersion = updateAttribute(attributes, "shortVersionString");
    enclosure.system = updateAttribute(attributes, "os");
    enclosure.delta = updateAttribute(attributes, "deltaFrom").has_value();
    // The attributes were taken above, while the reader stood on the start tag. Skipping to the
    // end tag lets the item's loop go on with the next sibling.
    reader.skipCurrentElement();
    return enclosure;
}

std::string elementText(QXmlStreamReader& reader) {
    // Text inside child elements is left out instead of raising a reader error, so stray markup in
    // a value does not fail the feed.
    return text(reader.readElementText(QXmlStreamReader::SkipChildElements));
}

// The builds an "informationalUpdate" element names.
UpdateFeedItem::Informational readInformational(QXmlStreamReader& reader) {
    UpdateFeedItem::Informational informational;
    while (reader.readNextStartElement()) {
        if (inUpdateNamespace(reader) && reader.name() == QLatin1String("version")) {
            informational.versions.push_back(elementText(reader));
        } else if (inUpdateNamespace(reader) && reader.name() == QLatin1String("belowVersion")) {
            informational.belowVersions.push_back(elementText(reader));
        } else {
            reader.skipCurrentElement();
        }
    }
    return informational;
}

// Reads one "item" element; none with the reason when the item cannot be installed.
std::optional<UpdateFeedItem> readItem(QXmlStreamReader& reader, std::string& label, std::string& reason) {
    UpdateFeedItem item;
    std::optional<std::string> version;
    std::optional<std::string> displayVersion;
    std::vector<Enclosure> enclosures;
    std::optional<UpdateFeedItem::Informational> informational;
    std::string page;
    while (reader.readNextStartElement()) {
        const auto name = reader.name();
        // Names are matched together with their namespace: a "link" from another namespace, such
        // as Atom's, is skipped and not taken for the web page. When an element is repeated, the
        // last one wins.
        if (inUpdateNamespace(reader)) {
            if (name == QLatin1String("version")) {
                version = elementText(reader);
            } else if (name == QLatin1String("shortVersionString")) {
                displayVersion = elementText(reader);
            } else if (name == QLatin1String("channel")) {
                item.channel = elementText(reader);
            } else if (name == QLatin1String("minimumSystemVersion")) {
                item.minimumSystemVersion = elementText(reader);
            } else if (name == QLatin1String("maximumSystemVersion")) {
                item.maximumSystemVersion = elementText(reader);
            } else if (name == QLatin1String("informationalUpdate")) {
                informational = readInformational(reader);
            } else {
                reader.skipCurrentElement();
            }
        } else if (reader.namespaceUri().isEmpty() && name == QLatin1String("title")) {
            item.title = elementText(reader);
        } else if (reader.namespaceUri().isEmpty() && name == QLatin1String("link")) {
            page = elementText(reader);
        } else if (reader.namespaceUri().isEmpty() && name == QLatin1String("enclosure")) {
            enclosures.push_back(readEnclosure(reader));
        } else {
            reader.skipCurrentElement();
        }
        // Returns with `reason` empty. `parse` sees the reader's error and records no skipped
        // item, because the whole feed fails.
        if (reader.hasError()) return std::nullopt;
    }
    if (reader.hasError()) return std::nullopt;
    // The item's own elements come before the enclosure's attributes.
    if ((!version || version->empty()) && enclosures.size() == 1) version = enclosures.front().version;
    if ((!displayVersion || displayVersion->empty()) && enclosures.size() == 1) {
        displayVersion = enclosures.front().displayVersion;
    }
    // Set before the first `skip`, so each skipped item has a label.
    label = version && !version->empty() ? *version : (item.title.empty() ? "untitled" : item.title);
    const auto skip = [&reason](std::string why) {
        reason = std::move(why);
        return std::nullopt;
    };
    const bool hasPage = hasSchemeAndHost(page, "https") || hasSchemeAndHost(page, "http");
    // The order of these checks decides which reason is reported: an item with two enclosures and
    // no version is skipped for its enclosures.
    if (enclosures.empty() && !hasPage) return skip("it has no enclosure (release notes only)");
    if (enclosures.size() > 1) return skip("it has more than one enclosure");
    if (!version || version->empty()) return skip("it has no version");
    item.version = *version;
    item.displayVersion = displayVersion && !displayVersion->empty() ? *displayVersion : *version;
    if (hasPage) item.infoURL = page;
    // Without an archive the release can only be shown, whatever builds it names.
    if (enclosures.empty()) {
        // Two empty lists mean every build to `isInformational`. The address stays empty and the
        // length 0, so such an item must not be downloaded.
        item.informational = UpdateFeedItem::Informational{};
        return item;
    }
    const Enclosure& enclosure = enclosures.front();
    if (enclosure.url.rfind("https://", 0) != 0 || !hasSchemeAndHost(enclosure.url, "https")) {
        return skip("its archive is not offered over https");
    }
    const auto length = parseLength(enclosure.length);
    if (!length) return skip("its enclosure has no valid length");
    // A missing system attribute is accepted; an empty one is not.
    if (enclosure.system && *enclosure.system != "macos") return skip("it is for another system (" + *enclosure.system + ")");
    if (enclosure.delta) return skip("its enclosure is a delta archive");
    if (!enclosure.edSignature && enclosure.dsaSignature) return skip("it is signed only with DSA");
    item.url = enclosure.url;
    item.length = *length;
    item.type = enclosure.type;
    item.edSignature = enclosure.edSignature;
    // Without a page the mark is dropped, which makes the item an ordinary release.
    if (hasPage) item.informational = informational;
    return item;
}

}  // namespace

std::optional<UpdateFeed> UpdateFeed::parse(std::string_view bytes, std::string* why) {
    if (bytes.size() > kMaximumSize) {
        fail(why, "the feed is larger than 1 MiB");
        return std::nullopt;
    }
    if (!Unicode::isValidUtf8(bytes)) {
        fail(why, "the feed is not UTF-8");
        return std::nullopt;
    }
    // The array does not copy the bytes, so they must stay valid while the reader lives. The items
    // hold strings of their own.
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    UpdateFeed feed;
    bool sawRoot = false;
    bool sawChannel = false;
    // `atEnd` is also true after an error, so malformed XML ends the loop and is reported below.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartDocument) {
            const auto encoding = reader.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0) {
                fail(why, "the feed declares an encoding other than UTF-8");
                return std::nullopt;
            }
        } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            fail(why, "the feed holds a document type declaration");
            return std::nullopt;
        } else if (token == QXmlStreamReader::StartElement) {
            sawRoot = true;
            if (reader.name() != QLatin1String("rss") || !reader.namespaceUri().isEmpty() ||
                reader.attributes().value(QLatin1String("version")) != QLatin1String("2.0")) {
                fail(why, "the root is not an RSS 2.0 element");
                return std::nullopt;
            }
            while (reader.readNextStartElement()) {
                // Any other child of the root fails the feed too, not just a second channel.
                if (reader.name() != QLatin1String("channel") || !reader.namespaceUri().isEmpty() || sawChannel) {
                    fail(why, "the feed does not hold exactly one channel");
                    return std::nullopt;
                }
                sawChannel = true;
                while (reader.readNextStartElement()) {
                    if (reader.name() == QLatin1String("item") && reader.namespaceUri().isEmpty()) {
                        std::string label;
                        std::string reason;
                        if (auto item = readItem(reader, label, reason)) {
                            feed.items.push_back(std::move(*item));
                        } else if (!reader.hasError()) {
                            feed.skipped.push_back({std::move(label), std::move(reason)});
                        }
                    } else {
                        reader.skipCurrentElement();
                    }
                }
            }
        }
    }
    // Tested before the missing channel, so a truncated or empty feed is reported as malformed
    // XML.
    if (reader.hasError()) {
        fail(why, "the XML is not well formed: " + reader.errorString().toStdString());
        return std::nullopt;
    }
    if (!sawRoot || !sawChannel) {
        fail(why, "the feed does not hold exactly one channel");
        return std::nullopt;
    }
    return feed;
}

bool UpdateFeed::isInformational(const UpdateFeedItem& item, const std::string& installedBuild,
                                 const VersionComparator& comparator) {
    if (!item.informational) return false;
    const auto& versions = item.informational->versions;
    const auto& below = item.informational->belowVersions;
    if (versions.empty() && below.empty()) return true;
    // Named builds match as exact text, without the comparator: "1.0" does not match a listed
    // "1.0.0".
    if (std::find(versions.begin(), versions.end(), installedBuild) != versions.end()) return true;
    return std::any_of(below.begin(), below.end(), [&](const std::string& bound) {
        // The bound itself is outside: with "200", build 199 is informational and build 200 is
        // not.
        return comparator.compare(installedBuild, bound) == VersionOrder::ascending;
    });
}

// Both limits are inclusive and an empty one counts as absent. System "13" meets a minimum of
// "13.0", but "14.5.1" exceeds a maximum of "14.5".
bool UpdateFeed::runsOn(const UpdateFeedItem& item, const std::string& systemVersion) {
    const StandardVersionComparator standard;
    if (item.minimumSystemVersion && !item.minimumSystemVersion->empty() &&
        standard.compare(systemVersion, *item.minimumSystemVersion) == VersionOrder::ascending) {
        return false;
    }
    if (item.maximumSystemVersion && !item.maximumSystemVersion->empty() &&
        standard.compare(*item.maximumSystemVersion, systemVersion) == VersionOrder::ascending) {
        return false;
    }
    return true;
}

// Makes one pass with a pointer into `items` and copies the winner at the end. The installed build
// plays no part here, so a result is not necessarily newer than it.
std::optional<UpdateFeedItem> UpdateFeed::newest(const std::vector<UpdateFeedItem>& items,
                                                 const std::set<std::string>& allowed,
                                                 const std::optional<std::string>& skipped,
                                                 const std::string& systemVersion,
                                                 const VersionComparator& comparator) {
    const UpdateFeedItem* best = nullptr;
    for (const auto& item : items) {
        if (item.channel && !allowed.count(*item.channel)) continue;
        // Equal counts as skipped: by the standard comparison, skipping "2.0" also leaves out
        // "2.0.0" and "1.9" but keeps "2.1".
        if (skipped && comparator.compare(*skipped, item.version) != VersionOrder::ascending) continue;
        if (!runsOn(item, systemVersion)) continue;
        // The strict comparison keeps the earlier item on a tie, so the order of `items` matters.
        if (!best || comparator.compare(best->version, item.version) == VersionOrder::ascending) best = &item;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace kestrune
