// The application's signature check of update archives: the bundle's module (KestruneCrypto.so,
// the cryptographic library under it) is loaded at the first check, so that a session that
// installs no update never maps it. When it cannot be loaded, no signature can be checked (and
// none counts as valid), and standard error says why once.
#include "Platform/BundleModules.hpp"
#include "Platform/CryptoPrimitives.hpp"

#include <cstdio>

namespace {

using VerifyEd25519 = int (*)(const unsigned char*, std::size_t, const unsigned char*, std::size_t,
                              const unsigned char*, std::size_t);

}  // namespace

extern "C" int kestrune_verify_ed25519(const unsigned char* publicKey, std::size_t publicKeySize,
                                       const unsigned char* signature, std::size_t signatureSize,
                                       const unsigned char* message, std::size_t messageSize) {
    auto verify = reinterpret_cast<VerifyEd25519>(
        kestrune::BundleModules::entry("KestruneCrypto.so", "kestrune_verify_ed25519", [](const std::string& why) {
            std::fprintf(stderr, "kestrune: the cryptography module cannot be used: %s\n", why.c_str());
        }));
    return verify ? verify(publicKey, publicKeySize, signature, signatureSize, message, messageSize) : -2;
}
