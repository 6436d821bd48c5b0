// The application's signature check of update archives: the bundle's module (Contents/PlugIns/
// KestruneCrypto.so, the cryptographic library under it) is loaded at the first check, so that a
// session that installs no update never maps it. When it cannot be loaded, no signature can be
// checked (and none counts as valid), and standard error says why once.
#include "Platform/CryptoPrimitives.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

using VerifyEd25519 = int (*)(const unsigned char*, std::size_t, const unsigned char*, std::size_t,
                              const unsigned char*, std::size_t);

struct Module {
    VerifyEd25519 verifyEd25519 = nullptr;
};

// The module beside the executable: Contents/MacOS/kestrune → Contents/PlugIns/KestruneCrypto.so.
std::string modulePath() {
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return "KestruneCrypto.so";
    std::string path(executable, static_cast<std::size_t>(length));
    for (int up = 0; up < 2; ++up) path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    return path + "/PlugIns/KestruneCrypto.so";
}

const Module& module() {
    static Module loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = modulePath();
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            loaded.verifyEd25519 = reinterpret_cast<VerifyEd25519>(::dlsym(handle, "kestrune_verify_ed25519"));
        }
        if (!loaded.verifyEd25519) {
            const char* error = ::dlerror();
            std::fprintf(stderr, "kestrune: the cryptography module cannot be used: %s\n", error ? error : path.c_str());
            loaded = Module{};
        }
    });
    return loaded;
}

}  // namespace

extern "C" int kestrune_verify_ed25519(const unsigned char* publicKey, std::size_t publicKeySize,
                                       const unsigned char* signature, std::size_t signatureSize,
                                       const unsigned char* message, std::size_t messageSize) {
    const Module& loaded = module();
    return loaded.verifyEd25519
               ? loaded.verifyEd25519(publicKey, publicKeySize, signature, signatureSize, message, messageSize)
               : -2;
}
