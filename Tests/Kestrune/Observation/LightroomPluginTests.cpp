/*
 * Checks which files count as readable records and how the generation text is trimmed, using real
 * files in the exchange folder. Refusals show as a missing value. The file kinds are tried in turn
 * under one path, so each has to be removed before the next is created.
 */
#include "ObservationTest.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"

#include <sys/stat.h>

namespace kestrune {
namespace {

class LightroomPluginTest : public testing::ObservationTest {};

TEST_F(LightroomPluginTest, ReadsOnlySmallRegularUtf8Files) {
    auto path = exchange() / LightroomPlugin::kStateFile;
    // A record named by its path, and by its folder and name, reads the same.
    auto read = [&] {
        auto whole = LightroomPlugin::readRecord(path);
        EXPECT_EQ(LightroomPlugin::readRecordIn(exchange(), LightroomPlugin::kStateFile), whole);
        return whole;
    };
    writeExchange(LightroomPlugin::kStateFile, "v1\nZurücksetzen");
    EXPECT_EQ(read(), "v1\nZurücksetzen");
    EXPECT_EQ(LightroomPlugin::readRecordIn(exchange().native() + "/", LightroomPlugin::kStateFile), "v1\nZurücksetzen");

    // The limit is inclusive: a record of exactly the maximum size is read, one byte more is
    // refused.
    writeExchange(LightroomPlugin::kStateFile, std::string(LightroomPlugin::kMaximumRecordSize, 'x'));
    EXPECT_TRUE(read().has_value());
    writeExchange(LightroomPlugin::kStateFile, std::string(LightroomPlugin::kMaximumRecordSize + 1, 'x'));
    EXPECT_FALSE(read().has_value()) << "oversized";

    // 0xC3 opens a two-byte sequence that the end of the file cuts short.
    writeExchange(LightroomPlugin::kStateFile, "v1\n\xC3");
    EXPECT_FALSE(read().has_value()) << "not UTF-8";

    std::filesystem::remove(path);
    EXPECT_FALSE(read().has_value()) << "missing";

    writeExchange("elsewhere", "v1");
    // The target is a small, valid text, so only the link itself can cause the refusal.
    std::filesystem::create_symlink(exchange() / "elsewhere", path);
    EXPECT_FALSE(read().has_value()) << "symbolic link";
    std::filesystem::remove(path);

    std::filesystem::create_directory(path);
    EXPECT_FALSE(read().has_value()) << "folder";
    std::filesystem::remove(path);

    // Opening a pipe to read normally waits for a writer, and none comes here, so a blocking open
    // would hang the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(read().has_value()) << "pipe";
}

TEST_F(LightroomPluginTest, GenerationIsTrimmedOfWhiteSpaceAndLineBreaks) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string(kGeneration), kGeneration},
        {std::string(kGeneration) + "\n", kGeneration},
        {std::string(" ") + kGeneration + "\r\n", kGeneration},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        writeExchange(LightroomPlugin::kGenerationFile, text);
        EXPECT_EQ(LightroomPlugin::readGeneration(exchange()), expected) << text;
    }
    // A missing file gives no value, unlike the empty file above, which gives an empty generation.
    std::filesystem::remove(exchange() / LightroomPlugin::kGenerationFile);
    EXPECT_FALSE(LightroomPlugin::readGeneration(exchange()).has_value());

}

}  // namespace
}  // namespace kestrune
