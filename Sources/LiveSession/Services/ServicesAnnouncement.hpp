#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// What the local services program says on its standard output, one line of JSON, once it listens:
// where it answers, the certificate its clients trust for it, and the key its update archives are
// signed with.
struct ServicesAnnouncement {
    std::string host;                    // "127.0.0.1:<port>"
    std::filesystem::path authority;     // PEM file of the authority of the server's certificate
    std::string updatePublicKey;         // base64 of the raw Ed25519 public key

    // "https://" + host.
    std::string origin() const { return "https://" + host; }
    std::string line() const;  // ends with "\n"
    // None unless the text is such a line: a JSON object with the three texts, a host of
    // "127.0.0.1:" and a port from 1 to 65535, an absolute authority path and a key of 32 bytes.
    static std::optional<ServicesAnnouncement> parse(std::string_view line);

    // The services' folder of a simulated session's folder, and the files a person or a test
    // may look at in it.
    static std::filesystem::path folderOf(const std::filesystem::path& sessionFolder) {
        return sessionFolder / "Services";
    }
    // While this file exists in the folder, the update feed also offers a build newer than the
    // installed one.
    static constexpr const char* kOfferNewerBuild = "offer-newer-build";
    // Every request the services answered, one JSON line each: method, path, status and body.
    static constexpr const char* kReceived = "received.jsonl";
};

}  // namespace kestrune
