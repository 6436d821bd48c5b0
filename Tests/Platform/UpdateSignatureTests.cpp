#include "Platform/Base64.hpp"
#include "Platform/UpdateSignature.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/UpdateFeedFixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>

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
    flipped[10] ^= 0x20;
    struct Case {
        const char* name;
        std::string publicKey;
        std::string signature;
        std::string bytes;
        Verdict verdict;
    };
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
    const std::string bytes(3 * 1024 * 1024 + 17, 'k');
    Files::writeAtomically(folder / "update.zip", bytes);
    std::filesystem::create_symlink(folder / "update.zip", folder / "link.zip");
    Files::writeAtomically(folder / "empty.zip", "");
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes), folder / "update.zip"), Verdict::valid);
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes + "x"), folder / "update.zip"), Verdict::invalid);
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes), folder / "link.zip"), Verdict::unreadable);
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(bytes), folder / "missing.zip"), Verdict::unreadable);
    EXPECT_EQ(UpdateSignature::verifyFile(key.publicKey(), key.sign(""), folder / "empty.zip"), Verdict::valid);
}

TEST(Base64Test, DecodesStrictly) {
    for (const std::string& bytes : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
    }
    for (const char* bad : {"YQ", "YQ==YQ==", "Y Q==", "YQ=\n", "Y===", "=YQ=", "YQ*="}) {
        EXPECT_EQ(Base64::decode(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace kestrune
