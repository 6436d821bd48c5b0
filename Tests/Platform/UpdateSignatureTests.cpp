/*
 * Checks signature verdicts, SHA-256 digests and base64 decoding against signing keys made in each
 * test and known results. Signatures arrive as base64 text and keys as raw bytes, so a verdict can
 * fall while decoding, at a length check or in the Ed25519 check itself, and the tables pin which
 * one it is. The same check then runs over files on disk and through the bundle's module, whose C
 * function takes the signature already decoded.
 */
#include "Platform/Base64.hpp"
#include "Platform/CryptoPrimitives.hpp"
#include "Platform/Digest.hpp"
#include "Platform/UpdateSignature.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/UpdateFeedFixtures.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace kestrune {
namespace {

using UpdateSignature::Verdict;

TEST(UpdateSignatureTest, OnlyTheRightKeyOverTheSameBytesIsValid) {
    const testing::TestSigningKey key;
    const testing::TestSigningKey other;
    const std::string archive = "PK\x03\x04 the archive's bytes";
    const std::string signature = key.sign(archive);
    std::string tampered = archive;
    tampered.back() ^= 1;
    std::string flipped = *Base64::decode(signature);
    // One bit changes and the result is encoded again, so it still decodes to 64 bytes: the
    // verdict has to be invalid, not malformed.
    flipped[10] ^= 0x20;
    struct Case {
        const char* name;
        std::string publicKey;
        std::string signature;
        std::string bytes;
        Verdict verdict;
    };
    // Malformed covers what cannot be an Ed25519 input at all: 63 signature bytes instead of 64,
    // or a key cut from 32 bytes to 31. An empty signature has its own verdict, missing.
    const Case cases[] = {
        {"valid", key.publicKey(), signature, archive, Verdict::valid},
        {"no signature", key.publicKey(), "", archive, Verdict::missing},
        {"not base64", key.publicKey(), "not base64!", archive, Verdict::malformed},
        {"too short", key.publicKey(), Base64::encode(std::string(63, 'a')), archive, Verdict::malformed},
        {"another key", other.publicKey(), signature, archive, Verdict::invalid},
        {"a flipped bit", key.publicKey(), Base64::encode(flipped), archive, Verdict::invalid},
        {"other bytes", key.publicKey(), signature, tampered, Verdict::invalid},
        {"a short key", key.publicKey().substr(1), signature, archive, Verdict::malformed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateSignature::verify(c.publicKey, c.signature, c.bytes), c.verdict) << c.name;
    }
}

TEST(UpdateSignatureTest, AFileIsCheckedInPlace) {
    const testing::TestSigningKey key;
    const testing::TemporaryFolder temporary("kestrune-signature");
    const std::filesystem::path& folder = temporary.path();
    // The size is 3145745 bytes, 17 past a whole number of MiB, so a reader working in
    // power-of-two blocks ends on a partial one.
    const std::string bytes(3 * 1024 * 1024 + 17, 'k');
    Files::writeAtomically(folder / "update.zip", bytes);
    std::filesystem::create_symlink(folder / "update.zip", folder / "link.zip");
    Files::writeAtomically(folder / "empty.zip", "");
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes), folder / "update.zip"), Verdict::valid);
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes + "x"), folder / "update.zip"), Verdict::invalid);
    // The link leads to the very file whose signature matches, so unreadable here means that links
    // are refused, not followed.
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes), folder / "link.zip"), Verdict::unreadable);
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes), folder / "missing.zip"), Verdict::unreadable);
    // Zero bytes can be signed like any others; an empty file must not be taken for an unreadable
    // one.
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(""), folder / "empty.zip"), Verdict::valid);
}

// The application checks signatures through its bundle's module: the module's check gives what
// the linked one gives.
TEST(UpdateSignatureTest, TheBundlesCryptographyModuleChecksAsTheLinkedCheckDoes) {
    const std::filesystem::path module =
        std::filesystem::path(testing::builtBundle()) / "Contents" / "PlugIns" / "KestruneCrypto.so";
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Check = int (*)(const unsigned char*, std::size_t, const unsigned char*, std::size_t, const unsigned char*,
                          std::size_t);
    auto check = reinterpret_cast<Check>(::dlsym(handle, "kestrune_verify_ed25519"));
    ASSERT_NE(check, nullptr);
    // Both functions have the same name, so a lookup that fell back to the linked one would make
    // the loop below compare a function with itself.
    ASSERT_NE(check, &kestrune_verify_ed25519) << "the module's own check, not the linked one";
    const testing::TestSigningKey key;
    const testing::TestSigningKey other;
    const std::string bytes = "PK\x03\x04 the archive's bytes";
    const std::string signature = *Base64::decode(key.sign(bytes));
    auto u = [](const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); };
    // Three keys by three messages give nine pairs. Just the first key with the unchanged bytes
    // can pass; the 31-byte key must be refused alike by both.
    for (const auto& publicKey : {key.publicKey(), other.publicKey(), key.publicKey().substr(1)}) {
        for (const auto& message : {bytes, bytes + "x", std::string()}) {
            EXPECT_EQ(check(u(publicKey), publicKey.size(), u(signature), signature.size(), u(message), message.size()),
                      kestrune_verify_ed25519(u(publicKey), publicKey.size(), u(signature), signature.size(),
                                              u(message), message.size()));
        }
    }
    // Agreement alone would also hold if both checks refused everything, so the matching pair is
    // pinned to 1.
    EXPECT_EQ(check(u(key.publicKey()), key.publicKey().size(), u(signature), signature.size(), u(bytes), bytes.size()), 1);
}

TEST(DigestTest, Sha256GivesTheStandardsVectors) {
    EXPECT_EQ(Digest::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Digest::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The length of 3 is given because a plain literal would end at the NUL and hash as "a".
    EXPECT_EQ(Digest::sha256Hex(std::string("a\0b", 3)), Digest::sha256Hex(std::string_view("a\0b", 3)));
    // A million bytes is exactly 15625 blocks of 64, so the padding falls in a block of its own.
    EXPECT_EQ(Digest::sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Base64Test, DecodesStrictly) {
    // Lengths 0 to 4 meet each padding form: "a" ends in two signs, "ab" in one, "abc" in none.
    for (const std::string& bytes : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
    }
    // "YQ==" is the one accepted spelling of "a". These lack padding, go on after it, start with
    // it, hold a space, newline or foreign sign, or leave a single letter, whose 6 bits cannot
    // fill a byte.
    for (const char* bad : {"YQ", "YQ==YQ==", "Y Q==", "YQ=\n", "Y===", "=YQ=", "YQ*="}) {
        EXPECT_EQ(Base64::decode(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace kestrune
