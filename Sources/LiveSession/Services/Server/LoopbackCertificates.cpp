/*
 * Creates a certificate authority and a server certificate signed by it, writes both certificates
 * and the server's key as PEM files, and tells whether an existing set can still be used. The
 * authority is built first, because the server certificate takes its issuer name and its signature
 * from it. The authority's key lives only in memory and is freed when make returns. A step that
 * fails its check throws, and the smart pointers free the OpenSSL objects on the way out.
 */
#include "LiveSession/Services/Server/LoopbackCertificates.hpp"

#include "LiveSession/Services/ServicesAnnouncement.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace kestrune {
namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// Its message names the step that failed, not OpenSSL's own reason, which stays in OpenSSL's error
// queue.
void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("loopback certificate: ") + what);
}

// The value is text in OpenSSL's extension syntax, and a text it cannot parse throws before
// anything is added. X509_add_ext stores a copy, so the extension made here is freed here.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A null issuer makes a self-signed certificate: its own name becomes the issuer name, and
// issuerKey must then be the private half of key. With an issuer, issuerKey must be that issuer's
// private key, or the signature will not verify against it.
Certificate makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                            bool authority, long days) {
    Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate");
    X509* cert = certificate.get();
    // The field counts from zero: 2 stands for X.509 version 3, the version that allows
    // extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // A start one hour back keeps the certificate valid for a clock that runs up to an hour
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    // Counted from now and not from the start above, so 1 day gives a span of 25 hours.
    X509_gmtime_adj(X509_getm_notAfter(cert), days * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (authority) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Current TLS clients match the host they connect to against these names, not against the
        // common name.
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    // Comes last, because the signature covers the fields and extensions set above. X509_sign
    // returns the signature's size, hence the comparison with 0.
    require(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "signature");
    return certificate;
}

// Writes a PEM file made 0600 from the start (never readable by others, not even briefly).
template <class Write>
void writePem(const std::filesystem::path& path, Write write) {
    std::error_code ignored;
    // O_EXCL below refuses a path that exists, so an older file is removed first; the new one also
    // takes nothing over from the old one's mode.
    std::filesystem::remove(path, ignored);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    require(fd >= 0, "file");
    FILE* file = ::fdopen(fd, "w");
    // A stream owns the descriptor and fclose closes both; without a stream the descriptor has to
    // be closed here before require throws.
    if (!file) ::close(fd);
    require(file != nullptr, "file");
    const bool ok = write(file);
    // Closing flushes the buffer, so a full disk may show only now. It runs after a failed write
    // as well, so that the stream is not leaked.
    const bool closed = std::fclose(file) == 0;
    require(ok && closed, "PEM");
}

}  // namespace

LoopbackCertificates LoopbackCertificates::in(const std::filesystem::path& folder) {
    return {folder / ServicesAnnouncement::kAuthority, folder / "server.pem", folder / "server-key.pem"};
}

LoopbackCertificates LoopbackCertificates::make(const std::filesystem::path& folder, long days) {
    const auto files = in(folder);
    Key authorityKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    require(authorityKey && serverKey, "key");
    // Serial numbers differ from one set to the next, so that a client never sees two certificates
    // of one issuer and serial.
    unsigned char random[4] = {0, 0, 0, 0};
    require(RAND_bytes(random, sizeof random) == 1, "serial");
    // The authority gets an even number and the server the odd one after it: a random value of 0
    // gives 2 and 3, a value of 1 gives 4 and 5. Pairs from different values therefore never
    // overlap.
    const long serial = 2 + 2 * static_cast<long>((random[0] << 16) | (random[1] << 8) | random[2]);
    Certificate authority =
        makeCertificate(authorityKey.get(), "Kestrune Loopback Authority", nullptr, authorityKey.get(), serial, true, days);
    Certificate server =
        makeCertificate(serverKey.get(), "127.0.0.1", authority.get(), authorityKey.get(), serial + 1, false, days);
    writePem(files.authority, [&](FILE* f) { return PEM_write_X509(f, authority.get()) == 1; });
    writePem(files.server, [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; });
    // With neither cipher nor passphrase the key is written unencrypted, so it can be loaded
    // without asking for one.
    writePem(files.serverKey, [&](FILE* f) {
        return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    return files;
}

// The authority and the key are only looked for, while the server's certificate is parsed for its
// end date.
bool LoopbackCertificates::usable() const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(authority, error) || !std::filesystem::is_regular_file(serverKey, error)) {
        return false;
    }
    FILE* file = std::fopen(server.c_str(), "r");
    if (!file) return false;
    Certificate certificate(PEM_read_X509(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    if (!certificate) return false;
    int days = 0;
    int seconds = 0;
    // From now (a null time) to the end of validity.
    if (ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(certificate.get())) != 1) return false;
    // The difference comes in whole days and a rest in seconds: 23 hours left give 0 days and
    // false, and an expired certificate gives 0 or less.
    return days >= 1;
}

}  // namespace kestrune
