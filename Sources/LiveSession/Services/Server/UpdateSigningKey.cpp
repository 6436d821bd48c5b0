/*
 * Loads an Ed25519 private key from a PEM file, or creates key and file together, and signs texts
 * and archives with it. loadOrMake hands out an instance only once it has a key. Copies of an
 * instance share that one OpenSSL key, which is freed with the last of them.
 */
#include "LiveSession/Services/Server/UpdateSigningKey.hpp"

#include "LiveSession/Services/Server/LocalUpdateFeed.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kestrune {
namespace {


// The caller owns the key returned. Null covers a file that cannot be opened, one without a
// readable private key and one with a key of another type, such as RSA.
EVP_PKEY* readKey(const std::filesystem::path& file) {
    FILE* stream = std::fopen(file.c_str(), "r");
    if (!stream) return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(stream, nullptr, nullptr, nullptr);
    std::fclose(stream);
    if (key && EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

// Returns the key only once it is written out in full, so that a later start can load the same key
// instead of facing signatures nobody can repeat.
EVP_PKEY* makeKey(const std::filesystem::path& file) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    const bool made = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1;
    EVP_PKEY_CTX_free(context);
    if (!made) return nullptr;
    // O_EXCL makes this fail, not overwrite, if the file has appeared since loadOrMake looked for
    // it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* stream = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!stream) {
        if (fd >= 0) ::close(fd);
        EVP_PKEY_free(key);
        return nullptr;
    }
    const bool written = PEM_write_PrivateKey(stream, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose stands first so that it runs whatever the write returned. A partly written file is
    // removed, because the next loadOrMake would take it for an existing key and fail to read it.
    if (std::fclose(stream) != 0 || !written) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

}  // namespace

void UpdateSigningKey::Free::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

std::optional<UpdateSigningKey> UpdateSigningKey::loadOrMake(const std::filesystem::path& file, std::string& problem) {
    std::error_code error;
    // Links are not followed and a failed lookup does not count as not found, so both go to
    // readKey. A new key is made only where nothing stands at the path.
    const bool exists = std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found;
    EVP_PKEY* key = exists ? readKey(file) : makeKey(file);
    if (!key) {
        problem = (exists ? "no Ed25519 key can be read from " : "no Ed25519 key can be written to ") + file.string();
        return std::nullopt;
    }
    return UpdateSigningKey(std::shared_ptr<EVP_PKEY>(key, Free{}));
}

// The size goes in as the room available and comes back as the bytes written. On failure the text
// is empty.
std::string UpdateSigningKey::publicKeyBase64() const {
    std::string raw(32, '\0');
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &size) != 1) return {};
    raw.resize(size);
    return Base64::encode(raw);
}

// Ed25519 hashes the message itself, so no digest is named and the one-shot call has to see all
// bytes at once. The 64 bytes of a signature become 88 characters of Base64; a failure gives an
// empty text.
std::string UpdateSigningKey::sign(const std::string& bytes) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    const bool signed_ = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get()) == 1 &&
                         EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!signed_) return {};
    signature.resize(size);
    return Base64::encode(signature);
}

std::optional<std::string> UpdateSigningKey::signFile(const std::filesystem::path& file) const {
    auto bytes = Files::readRegularFile(file, LocalUpdateFeed::kMaximumArchive);
    if (!bytes) return std::nullopt;
    // An empty signature is turned into none, so a caller that gets a text has a real signature.
    auto signature = sign(*bytes);
    if (signature.empty()) return std::nullopt;
    return signature;
}

}  // namespace kestrune
