#include "Platform/UpdateFeed.hpp"

#include "Platform/Unicode.hpp"

#include <QByteArray>
#include <QXmlStreamReader>

namespace kestrune {
namespace {

constexpr auto kUpdateNamespace = UpdateFeed::kNamespace;

bool fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

std::string text(QStringView view) { return view.toString().trimmed().toStdString(); }

bool inUpdateNamespace(const QXmlStreamReader& reader) {
    return reader.namespaceUri() == QLatin1String(kUpdateNamespace);
}

std::optional<std::string> updateAttribute(const QXmlStreamAttributes& attributes, const char* name) {
    if (!attributes.hasAttribute(QLatin1String(kUpdateNamespace), QLatin1String(name))) return std::nullopt;
    return text(attributes.value(QLatin1String(kUpdateNamespace), QLatin1String(name)));
}

std::optional<std::uint64_t> parseLength(const std::string& value) {
    if (value.empty() || value.size() > 12) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::uint64_t(c - '0');
    }
    if (n == 0 || n > UpdateFeed::kMaximumArchiveLength) return std::nullopt;
    return n;
}

struct PendingItem {
    UpdateFeedItem item;
    std::optional<std::string> version;
    std::optional<std::string> displayVersion;
    int enclosures = 0;
};

// Reads one "enclosure" element's attributes into the item.
bool readEnclosure(QXmlStreamReader& reader, PendingItem& pending, std::string* why) {
    if (++pending.enclosures > 1) return fail(why, "an item with more than one enclosure");
    const auto attributes = reader.attributes();
    pending.item.url = text(attributes.value(QLatin1String("url")));
    if (pending.item.url.rfind("https://", 0) != 0 || pending.item.url.size() <= 8) {
        return fail(why, "an enclosure whose address is not https");
    }
    const auto length = parseLength(text(attributes.value(QLatin1String("length"))));
    if (!length) return fail(why, "an enclosure without a valid length");
    pending.item.length = *length;
    pending.item.type = text(attributes.value(QLatin1String("type")));
    if (pending.item.type != UpdateFeed::kArchiveType) return fail(why, "an enclosure that is not a zip archive");
    pending.item.edSignature = updateAttribute(attributes, "edSignature");
    if (!pending.version) pending.version = updateAttribute(attributes, "version");
    if (!pending.displayVersion) pending.displayVersion = updateAttribute(attributes, "shortVersionString");
    reader.skipCurrentElement();
    return true;
}

bool readItem(QXmlStreamReader& reader, UpdateFeed& feed, std::string* why) {
    PendingItem pending;
    std::optional<std::string> elementVersion;
    std::optional<std::string> elementDisplay;
    while (reader.readNextStartElement()) {
        const auto name = reader.name();
        if (inUpdateNamespace(reader)) {
            if (name == QLatin1String("version")) {
                elementVersion = text(reader.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (name == QLatin1String("shortVersionString")) {
                elementDisplay = text(reader.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (name == QLatin1String("channel")) {
                pending.item.channel = text(reader.readElementText(QXmlStreamReader::SkipChildElements));
            } else {
                reader.skipCurrentElement();
            }
        } else if (reader.namespaceUri().isEmpty() && name == QLatin1String("title")) {
            pending.item.title = text(reader.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (reader.namespaceUri().isEmpty() && name == QLatin1String("enclosure")) {
            if (!readEnclosure(reader, pending, why)) return false;
        } else {
            reader.skipCurrentElement();
        }
        if (reader.hasError()) return fail(why, "the XML is not well formed");
    }
    if (reader.hasError()) return fail(why, "the XML is not well formed");
    // The item's own elements come before the enclosure's attributes.
    if (elementVersion) pending.version = elementVersion;
    if (elementDisplay) pending.displayVersion = elementDisplay;
    if (pending.enclosures == 0) return fail(why, "an item without an enclosure");
    if (!pending.version || pending.version->empty()) return fail(why, "an item without a version");
    pending.item.version = *pending.version;
    pending.item.displayVersion =
        pending.displayVersion && !pending.displayVersion->empty() ? *pending.displayVersion : *pending.version;
    feed.items.push_back(std::move(pending.item));
    return true;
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
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    UpdateFeed feed;
    bool sawRoot = false;
    bool sawChannel = false;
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
                if (reader.name() != QLatin1String("channel") || !reader.namespaceUri().isEmpty() || sawChannel) {
                    fail(why, "the feed does not hold exactly one channel");
                    return std::nullopt;
                }
                sawChannel = true;
                while (reader.readNextStartElement()) {
                    if (reader.name() == QLatin1String("item") && reader.namespaceUri().isEmpty()) {
                        if (!readItem(reader, feed, why)) return std::nullopt;
                    } else {
                        reader.skipCurrentElement();
                    }
                }
            }
        }
    }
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

std::optional<UpdateFeedItem> UpdateFeed::newest(const std::vector<UpdateFeedItem>& items,
                                                 const std::set<std::string>& allowed,
                                                 const std::optional<std::string>& skipped,
                                                 const VersionComparator& comparator) {
    const UpdateFeedItem* best = nullptr;
    for (const auto& item : items) {
        if (item.channel && !allowed.count(*item.channel)) continue;
        if (skipped && item.version == *skipped) continue;
        if (!best || comparator.compare(best->version, item.version) == VersionOrder::ascending) best = &item;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace kestrune
