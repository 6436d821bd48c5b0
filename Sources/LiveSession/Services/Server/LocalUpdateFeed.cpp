/*
 * Reads the versions out of an application bundle, derives a higher build from them, packs a
 * bundle into a zip archive and renders the feed that offers such archives. One size-limited
 * reader of property lists serves both the source bundle and the scratch copy whose versions are
 * replaced. The functions share no state: url, length and signature of an item come from the
 * caller, so an archive has to be written before the feed can name its length and signature.
 */
#include "LiveSession/Services/Server/LocalUpdateFeed.hpp"

#include "Platform/ArchiveTool.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/UpdateFeed.hpp"

#include <cctype>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaximumInfo = 4u * 1024u * 1024u;

// Handles the five characters XML reserves, so that one result fits both element content and a
// double-quoted attribute. Each input character is looked at once, so the ampersands added here
// are not escaped a second time.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// None when the file cannot be read, cannot be parsed or has something other than a dictionary at
// its top; callers need no further check before looking up keys.
std::optional<PlistValue::Dictionary> infoOf(const fs::path& bundle) {
    auto bytes = Files::readRegularFile(bundle / "Contents" / "Info.plist", kMaximumInfo);
    if (!bytes) return std::nullopt;
    auto parsed = PlistValue::parse(*bytes);
    if (!parsed || !parsed->isDictionary()) return std::nullopt;
    return *parsed->dictionaryValue();
}

// A missing key and a value that is not a string both give an empty text, which buildOf then
// treats as absent.
std::string text(const PlistValue::Dictionary& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->second.isString()) return {};
    return *found->second.stringValue();
}

}  // namespace

std::string LocalUpdateFeed::xml(const std::vector<Item>& items) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                      "<rss xmlns:sparkle=\"" + std::string(UpdateFeed::kNamespace) + "\" version=\"2.0\">\n"
                      "    <channel>\n"
                      "        <title>Kestrune</title>\n";
    for (const auto& item : items) {
        out += "        <item>\n"
               "            <title>" + escaped(item.build.shortVersion) + "</title>\n"
               "            <sparkle:version>" + escaped(item.build.version) + "</sparkle:version>\n"
               "            <sparkle:shortVersionString>" + escaped(item.build.shortVersion) +
               "</sparkle:shortVersionString>\n";
        // The element is left out altogether for an empty text, so a build without a minimum never
        // carries an empty requirement.
        if (!item.build.minimumSystemVersion.empty()) {
            out += "            <sparkle:minimumSystemVersion>" + escaped(item.build.minimumSystemVersion) +
                   "</sparkle:minimumSystemVersion>\n";
        }
        out += "            <enclosure url=\"" + escaped(item.url) + "\" length=\"" + std::to_string(item.length) +
               "\" type=\"application/octet-stream\" sparkle:edSignature=\"" + escaped(item.signature) +
               "\"/>\n"
               "        </item>\n";
    }
    out += "    </channel>\n</rss>\n";
    return out;
}

std::optional<LocalUpdateFeed::Build> LocalUpdateFeed::buildOf(const fs::path& bundle) {
    auto info = infoOf(bundle);
    if (!info) return std::nullopt;
    Build build{text(*info, "CFBundleVersion"), text(*info, "CFBundleShortVersionString"),
                text(*info, "LSMinimumSystemVersion")};
    if (build.version.empty()) return std::nullopt;
    // A bundle without a short version shows its version instead: "100" alone gives the build
    // "100" with the short version "100".
    if (build.shortVersion.empty()) build.shortVersion = build.version;
    return build;
}

// Finds the last run of digits by walking back over what follows it and then over the run itself,
// and leaves the text on both sides alone: "2.9-rc" becomes "2.10-rc". Leading zeros keep their
// width, so "1.09" becomes "1.10".
std::string LocalUpdateFeed::incremented(const std::string& version) {
    std::size_t end = version.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(version[end - 1]))) --end;
    // Reached when there is no digit at all, also for an empty text: "beta" becomes "beta.1" and
    // an empty version ".1".
    if (end == 0) return version + ".1";
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(version[begin - 1]))) --begin;
    // Decimal addition on the text itself, so that no run of digits is too long for a number.
    std::string digits = version.substr(begin, end - begin);
    std::size_t at = digits.size();
    // Carries from right to left: "199" becomes "190", then "100", and the 1 is raised to 2 and
    // ends the loop with "200".
    while (at > 0) {
        --at;
        if (digits[at] != '9') {
            ++digits[at];
            break;
        }
        digits[at] = '0';
        // Only a run made of nines carries past its first digit and grows: "99" is "00" by now and
        // becomes "100". The index is 0 here, so the loop ends too.
        if (at == 0) digits.insert(digits.begin(), '1');
    }
    return version.substr(0, begin) + digits + version.substr(end);
}

LocalUpdateFeed::Build LocalUpdateFeed::successor(const Build& build) {
    return {incremented(build.version), incremented(build.shortVersion), build.minimumSystemVersion};
}

bool LocalUpdateFeed::writeArchive(const fs::path& bundle, const fs::path& archive, const std::optional<Build>& as,
                                   const fs::path& scratch, std::string& problem) {
    std::error_code error;
    // Leavings of an earlier call must go first, since the copy below fails on a file that already
    // exists.
    fs::remove_all(scratch, error);
    const fs::path copy = scratch / "Kestrune.app";
    if (!Files::createDirectory(scratch, 0700)) {
        problem = "cannot make " + scratch.string();
        return false;
    }
    fs::copy(bundle, copy, fs::copy_options::recursive, error);
    if (error) {
        problem = "cannot copy " + bundle.string() + ": " + error.message();
        return false;
    }
    // The versions are changed in the copy, so the source bundle stays as it is. The whole
    // dictionary is read and written back, which keeps its other keys.
    if (as) {
        auto info = infoOf(copy);
        if (!info) {
            problem = "the bundle has no readable information property list";
            return false;
        }
        (*info)["CFBundleVersion"] = PlistValue(as->version);
        (*info)["CFBundleShortVersionString"] = PlistValue(as->shortVersion);
        if (!Files::writeAtomically(copy / "Contents" / "Info.plist", PlistValue(*info).toXml())) {
            problem = "cannot write the information property list of the copy";
            return false;
        }
    }
    fs::remove(archive, error);
    ZipArchiveTool tool;
    // --keepParent puts the folder itself into the archive, which is why the copy is named
    // Kestrune.app whatever the source bundle is called.
    const bool zipped = tool.run({"-c", "-k", "--keepParent", copy.string(), archive.string()}).succeeded();
    // Cleared before the result is looked at, so that a failed archiving leaves no copy behind
    // either.
    fs::remove_all(scratch, error);
    if (!zipped) {
        problem = "cannot write the archive " + archive.string();
        return false;
    }
    return true;
}

}  // namespace kestrune
