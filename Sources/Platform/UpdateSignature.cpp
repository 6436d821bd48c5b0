/*
 * Decides whether some bytes match a Base64 Ed25519 signature under a raw public key. Both entry
 * points, one for bytes in memory and one for a file, end in check(), which tests the lengths and
 * turns the verifier's integer result into a Verdict. No state is kept between calls, and
 * verifyFile() gives up its descriptor and mapping before it returns.
 */
#include "Platform/UpdateSignature.hpp"

#include "Platform/Base64.hpp"
#include "Platform/CryptoPrimitives.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::UpdateSignature {
namespace {

Verdict check(std::string_view publicKey, std::string_view signatureBase64, const unsigned char* data,
              std::size_t size) {
    if (signatureBase64.empty()) return Verdict::missing;
    const auto signature = Base64::decode(signatureBase64);
    if (!signature || signature->size() != kSignatureSize || publicKey.size() != kPublicKeySize) {
        return Verdict::malformed;
    }
    const int result = kestrune_verify_ed25519(reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size(),
                                               reinterpret_cast<const unsigned char*>(signature->data()),
                                               signature->size(), data, size);
    // Has to be tested before the general negative case, or a check that could not run would be
    // reported as malformed.
    if (result == -2) return Verdict::unavailable;
    if (result < 0) return Verdict::malformed;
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
    case Verdict::unavailable: return "not checked: the signature check is missing";
    }
    return "invalid";
}

Verdict verify(std::string_view publicKey, std::string_view signatureBase64, std::string_view bytes) {
    return check(publicKey, signatureBase64, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Verdict verifyFile(std::string_view publicKey, std::string_view signatureBase64, const std::filesystem::path& file) {
    // Tested before the file is touched, so an absent signature gives missing even when the file
    // cannot be opened.
    if (signatureBase64.empty()) return Verdict::missing;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Verdict::unreadable;
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file judged here is the one mapped
    // below even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Verdict::unreadable;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file is checked as zero bytes without a mapping.
    if (size == 0) {
        ::close(fd);
        return check(publicKey, signatureBase64, nullptr, 0);
    }
    // The mapping outlives its descriptor, so the one close below serves success and failure
    // alike.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return Verdict::unreadable;
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const Verdict verdict = check(publicKey, signatureBase64, static_cast<const unsigned char*>(mapped), size);
    ::munmap(mapped, size);
    return verdict;
}

}  // namespace kestrune::UpdateSignature
