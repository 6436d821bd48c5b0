#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// What the local services program says on its standard output, one line of JSON, once it listens:
// where it answers and the key its update archives are signed with. Its clients trust it through
// the authority's certificate in the folder they gave it (kAuthority), named by no path in the
// line: a folder's name need not be UTF-8, and a JSON text must be.
struct ServicesAnnouncement {
    std::string host;                    // "127.0.0.1:<port>"
    std::string updatePublicKey;         // base64 of the raw Ed25519 public key

    // "https://" + host.
    std::string origin() const { return "https://" + host; }
    std::string line() const;  // ends with "\n"
    // None unless the text is such a line: a JSON object with the two texts, a host of
    // "127.0.0.1:" and a port from 1 to 65535 and a key of 32 bytes.
    static std::optional<ServicesAnnouncement> parse(std::string_view line);

    // The services' folder of a simulated session's folder, and the files a person or a test
    // may look at in it.
    static std::filesystem::path folderOf(const std::filesystem::path& sessionFolder) {
        return sessionFolder / "Services";
    }
    // The certificate (PEM) of the authority that signed the server's certificate.
    static constexpr const char* kAuthority = "authority.pem";
    // While this file exists in the folder, the update feed also offers a build newer than the
    // installed one.
    static constexpr const char* kOfferNewerBuild = "offer-newer-build";
    // Every request the services answered, one JSON line each: method, path, status and body.
    static constexpr const char* kReceived = "received.jsonl";
};

}  // namespace kestrune
