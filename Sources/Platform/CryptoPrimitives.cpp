// The signature check over OpenSSL: linked into the tests and tools, and built alone as
// the application's cryptography module.
#include "Platform/CryptoPrimitives.hpp"

#include <openssl/evp.h>

#include <memory>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// A key that OpenSSL refuses, one of the wrong length included, gives -1. A failed setup, a
// signature that does not match and an error during the check all give 0.
extern "C" __attribute__((visibility("default"))) int kestrune_verify_ed25519(
    const unsigned char* publicKey, std::size_t publicKeySize, const unsigned char* signature, std::size_t signatureSize,
    const unsigned char* message, std::size_t messageSize) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, publicKeySize));
    if (!key) return -1;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; the message must then go in whole,
    // in one call.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return 0;
    static const unsigned char empty = 0;
    // An empty message may come with a null pointer, so a real address stands in for it.
    return EVP_DigestVerify(context.get(), signature, signatureSize, messageSize == 0 ? &empty : message,
                            messageSize) == 1
               ? 1
               : 0;
}
