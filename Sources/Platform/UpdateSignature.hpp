#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrune {

// Ed25519 signatures of update archives (OpenSSL).
namespace UpdateSignature {

inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;

// `unavailable`: the check itself is missing, so nothing could be checked.
enum class Verdict { valid, missing, malformed, invalid, unreadable, unavailable };
const char* toString(Verdict verdict);

// Checks `signatureBase64` (the feed's text) over `bytes` with the raw 32-byte public key.
Verdict verify(std::string_view publicKey, std::string_view signatureBase64, std::string_view bytes);
// The same over a regular file, mapped into memory and read by the check itself: the file is
// never copied whole into the process's own memory.
Verdict verifyFile(std::string_view publicKey, std::string_view signatureBase64, const std::filesystem::path& file);

}  // namespace UpdateSignature

}  // namespace kestrune
