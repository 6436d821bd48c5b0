#include "Platform/UpdateSignature.hpp"

#include "Platform/Base64.hpp"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace kestrune::UpdateSignature {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

Verdict check(std::string_view publicKey, std::string_view signatureBase64, const unsigned char* data,
              std::size_t size) {
    if (signatureBase64.empty()) return Verdict::missing;
    const auto signature = Base64::decode(signatureBase64);
    if (!signature || signature->size() != kSignatureSize || publicKey.size() != kPublicKeySize) {
        return Verdict::malformed;
    }
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
    if (!key) return Verdict::malformed;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return Verdict::invalid;
    }
    static const unsigned char empty = 0;
    const int result = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                                        signature->size(), size == 0 ? &empty : data, size);
    return result == 1 ? Verdict::valid : Verdict::invalid;
}

}  // namespace

const char* toString(Verdict verdict) {
    switch (verdict) {
    case Verdict::valid: return "valid";
    case Verdict::missing: return "missing";
    case Verdict::malformed: return "malformed";
    case Verdict::invalid: return "invalid";
    case Verdict::unreadable: return "unreadable";
    }
    return "invalid";
}

Verdict verify(std::string_view publicKey, std::string_view signatureBase64, std::string_view bytes) {
    return check(publicKey, signatureBase64, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Verdict verifyFile(std::string_view publicKey, std::string_view signatureBase64, const std::filesystem::path& file) {
    if (signatureBase64.empty()) return Verdict::missing;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Verdict::unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Verdict::unreadable;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        ::close(fd);
        return check(publicKey, signatureBase64, nullptr, 0);
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return Verdict::unreadable;
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const Verdict verdict = check(publicKey, signatureBase64, static_cast<const unsigned char*>(mapped), size);
    ::munmap(mapped, size);
    return verdict;
}

}  // namespace kestrune::UpdateSignature
