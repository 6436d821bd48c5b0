/*
 * Builds the inputs of an update test: a signing key, a feed, an application bundle and its
 * archive. A test can chain them: `makeAppBundle` writes a bundle to disk, `zipBytes` packs it,
 * `sign` turns those bytes into the text for `FeedEntry::signature`, and `feedXml` writes the
 * entries out. Nothing ties the pieces together, so a test that wants a consistent release must
 * itself match the entry's version, length and signature to the bundle and its archive.
 */
#pragma once

#include "Platform/ArchiveTool.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/UpdateFeed.hpp"

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::testing {

// An Ed25519 key pair made afresh for a test.
class TestSigningKey {
public:
    TestSigningKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* key = nullptr;
        // The checks run left to right, so a null context stops before it is used. OpenSSL reports
        // failure as zero or a negative number, hence the comparison with 1.
        if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1) {
            // Freed by hand because a constructor that throws runs no destructor; freeing a null
            // context does nothing.
            EVP_PKEY_CTX_free(context);
            throw std::runtime_error("no Ed25519 key");
        }
        EVP_PKEY_CTX_free(context);
        key_.reset(key);
    }
    // The raw 32 bytes, and their base64 as the information property list holds them.
    std::string publicKey() const {
        std::string raw(32, '\0');
        std::size_t size = raw.size();
        // `size` goes in as the room in the buffer and comes back as the length written; a raw
        // Ed25519 public key fills all 32 bytes.
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }
    std::string publicKeyBase64() const { return Base64::encode(publicKey()); }
    // Base64 of the signature of `bytes`, as the feed holds it.
    std::string sign(const std::string& bytes) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::string signature(64, '\0');
        std::size_t size = signature.size();
        // Ed25519 does its own hashing, so no digest is named here.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get());
        // The whole message goes in with one call, since Ed25519 has no piecewise signing in
        // OpenSSL. Its signatures are 64 bytes, the size of the buffer.
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EVP_MD_CTX_free(context);
        return Base64::encode(signature);
    }

private:
    struct Free {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Free> key_;
};

// One item of a feed made by a test; an empty field is left out of the XML.
struct FeedEntry {
    std::string title = "Kestrune";
    std::string version = "200";
    std::string displayVersion = "2.0.0";
    std::optional<std::string> channel;
    std::string url = "https://updates.test/Kestrune-200.zip";
    std::string length = "1000";
    std::string type = "application/octet-stream";  // as the framework's generator types every archive
    std::optional<std::string> signature = std::string("c2ln");
    bool versionOnEnclosure = false;  // the release's versions as attributes of the enclosure
    bool enclosure = true;
};

// Values are inserted as they stand, so text holding `&` or `<` must arrive already escaped. Empty
// version strings are dropped, but an empty url or length is still written, as `length=""`.
// Channel and signature drop out only when they hold no value.
inline std::string feedXml(const std::vector<FeedEntry>& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:sparkle=\"" + std::string(UpdateFeed::kNamespace) + "\">\n"
                      "<channel><title>Kestrune</title>\n";
    for (const auto& e : entries) {
        xml += "<item><title>" + e.title + "</title>";
        if (!e.versionOnEnclosure) {
            if (!e.version.empty()) xml += "<sparkle:version>" + e.version + "</sparkle:version>";
            if (!e.displayVersion.empty())
                xml += "<sparkle:shortVersionString>" + e.displayVersion + "</sparkle:shortVersionString>";
        }
        if (e.channel) xml += "<sparkle:channel>" + *e.channel + "</sparkle:channel>";
        if (e.enclosure) {
            xml += "<enclosure url=\"" + e.url + "\" length=\"" + e.length + "\" type=\"" + e.type + "\"";
            if (e.signature) xml += " sparkle:edSignature=\"" + *e.signature + "\"";
            if (e.versionOnEnclosure) {
                if (!e.version.empty()) xml += " sparkle:version=\"" + e.version + "\"";
                if (!e.displayVersion.empty()) xml += " sparkle:shortVersionString=\"" + e.displayVersion + "\"";
            }
            xml += "/>";
        }
        xml += "</item>\n";
    }
    return xml + "</channel></rss>\n";
}

// An application bundle "Kestrune.app" under `folder` with this identifier and these versions.
inline std::filesystem::path makeAppBundle(const std::filesystem::path& folder, const std::string& identifier,
                                           const std::string& build, const std::string& shortVersion = "2.0.0") {
    // The name is fixed, so two bundles that must exist side by side need different folders.
    const auto bundle = folder / "Kestrune.app";
    Files::createDirectory(bundle / "Contents" / "MacOS");
    Files::createDirectory(bundle / "Contents" / "Resources");
    PlistValue::Dictionary info{{"CFBundleIdentifier", identifier},
                                {"CFBundleExecutable", "kestrune"},
                                {"CFBundleShortVersionString", shortVersion},
                                {"CFBundleVersion", build}};
    Files::writeAtomically(bundle / "Contents" / "Info.plist", PlistValue(info).toXml());
    // The file name must equal `CFBundleExecutable` above, and the mode makes it executable.
    Files::writeAtomically(bundle / "Contents" / "MacOS" / "kestrune", "#!/bin/sh\n", 0755);
    return bundle;
}

// The bytes of a zip archive of `bundle` (its folder as the top entry).
inline std::string zipBytes(const std::filesystem::path& bundle, const std::filesystem::path& scratch) {
    const auto archive = scratch / "archive.zip";
    // Clears an archive left by an earlier call that threw, so the tool starts without one;
    // removing a file that isn't there is no error.
    std::filesystem::remove(archive);
    ZipArchiveTool tool;
    if (!tool.run({"-c", "-k", "--keepParent", bundle.string(), archive.string()}).succeeded()) {
        throw std::runtime_error("no archive");
    }
    auto bytes = Files::readRegularFile(archive, 512u * 1024 * 1024);
    std::filesystem::remove(archive);
    // An archive that can't be read yields an empty string, whereas a failed tool run throws.
    return bytes.value_or("");
}

}  // namespace kestrune::testing
