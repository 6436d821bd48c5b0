#include "LiveSession/LivePlatform.hpp"

#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kestrune {
namespace {

TEST(LivePlatformOpenToolTest, OpenStartsTheBundlesExecutableAgainWithTheSameHome) {
    const testing::TemporaryFolder temporary("kestrune-open");
    const std::filesystem::path& folder = temporary.path();
    auto bundle = folder / "It's Kestrune.app";
    auto seen = folder / "seen";
    Files::createDirectory(bundle / "Contents" / "MacOS");
    Files::writeAtomically(bundle / "Contents" / "MacOS" / "kestrune",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + seen.string() + "'\n", 0755);
    auto tool = folder / "open";
    Files::writeAtomically(tool, LivePlatform::openToolScript("kestrune", folder / "the user's home"), 0755);
    std::string command = "'" + tool.string() + "' -n '" + folder.string() + "/It'\\''s Kestrune.app'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Files::readRegularFile(seen, 1000), "--home\n" + (folder / "the user's home").string() + "\n");
}

}  // namespace
}  // namespace kestrune
