#pragma once

#include <filesystem>

namespace kestrune {

// TLS certificates for an HTTPS server on 127.0.0.1: a certificate authority of its own (P-256),
// made afresh, and a server certificate it signs for "127.0.0.1" and "localhost". Clients trust the
// server through the authority's certificate alone; the authority's key is not kept, so nothing
// else can ever be signed with it.
struct LoopbackCertificates {
    std::filesystem::path authority;  // the authority's certificate (PEM)
    std::filesystem::path server;     // the server's certificate (PEM)
    std::filesystem::path serverKey;  // the server's private key (PEM)

    // The three files in `folder`: ServicesAnnouncement::kAuthority, "server.pem", "server-key.pem".
    static LoopbackCertificates in(const std::filesystem::path& folder);
    // Writes a new set into `folder` (which must exist), each file 0600, valid for `days` days
    // from an hour ago. Throws std::runtime_error when OpenSSL or a file fails.
    static LoopbackCertificates make(const std::filesystem::path& folder, long days);
    // Whether the three files are there and the server's certificate is valid for at least
    // another day.
    bool usable() const;
};

}  // namespace kestrune
