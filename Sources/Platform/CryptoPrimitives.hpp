#pragma once

#include <cstddef>

// The signature check of update archives, with C linkage so that it can come from
// the cryptographic library linked in (CryptoPrimitives.cpp) or, in the application, from a
// module of its bundle loaded at the first call (the application defines it itself and
// forwards to the module, so that the library is not mapped at start).
extern "C" {

// Whether `signature` (64 bytes) is the Ed25519 signature of the message under the raw 32-byte
// public key: 1 valid, 0 not valid, -1 when the key cannot be used, -2 when no check can be made
// at all (the application's module is missing).
int kestrune_verify_ed25519(const unsigned char* publicKey, std::size_t publicKeySize, const unsigned char* signature,
                            std::size_t signatureSize, const unsigned char* message, std::size_t messageSize);
}
