#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace kestrune {

// The Ed25519 key that signs the archives of a local update feed, kept as a PEM file (0600).
class UpdateSigningKey {
public:
    // The key of `file`, made (with the file) when the file is missing; none when the file holds no
    // Ed25519 key or cannot be read or written.
    static std::optional<UpdateSigningKey> loadOrMake(const std::filesystem::path& file, std::string& problem);

    // Base64 of the raw 32-byte public key, as the information property list holds it.
    std::string publicKeyBase64() const;
    // Base64 of the signature of the file's bytes, as the feed holds it; none when it cannot be read.
    std::optional<std::string> signFile(const std::filesystem::path& file) const;
    std::string sign(const std::string& bytes) const;

private:
    struct Free {
        void operator()(EVP_PKEY* key) const;
    };
    explicit UpdateSigningKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}
    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace kestrune
